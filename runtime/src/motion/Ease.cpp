/*
 * Evaluates easing curves and converts between an Ease value and its name, both ways through one
 * table.
 */
#include "rt/motion/Ease.h"

#include <array>

#include "rt/motion/EaseCurves.h"

namespace rt::Easing {
namespace {

// A name's position is its Ease value, so reordering entries changes what both lookups return.
constexpr std::array<std::string_view, kCount> kNames = {
    "Linear",    "InQuad",    "OutQuad",   "InOutQuad", "InCubic",    "OutCubic",   "InOutCubic",
    "InQuart",   "OutQuart",  "InOutQuart", "InSine",   "OutSine",    "InOutSine",  "InExpo",
    "OutExpo",   "InOutExpo", "InBack",    "OutBack",   "InOutBack",  "OutElastic", "OutBounce",
};

}  // namespace

float Evaluate(Ease ease, float t) { return detail::EvaluateEase(ease, t); }

std::string_view Name(Ease ease) {
  auto i = static_cast<size_t>(ease);
  return i < kNames.size() ? kNames[i] : std::string_view("Linear");
}

// The match is exact and case-sensitive; LoadSettings reports a nullopt and keeps its default.
std::optional<Ease> FromName(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<Ease>(i);
  return std::nullopt;
}

}  // namespace rt::Easing
