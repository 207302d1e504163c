#pragma once
// Easing curves: how a tween's progress in [0, 1] maps onto the share of the way done.

#include <cstdint>
#include <optional>
#include <string_view>

namespace rt {

/// The easing curves a tween can use. In speeds up from the start, Out slows down into the
/// end, InOut does both. Back and Elastic overshoot the end on the way.
enum class Ease : uint8_t {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InSine,
  OutSine,
  InOutSine,
  InExpo,
  OutExpo,
  InOutExpo,
  InBack,
  OutBack,
  InOutBack,
  OutElastic,
  OutBounce,
};

namespace Easing {

/// Number of curves in Ease.
inline constexpr int kCount = static_cast<int>(Ease::OutBounce) + 1;

/// The eased share of the way at progress t in [0, 1]; 0 at t = 0 and 1 at t = 1 for every
/// curve, outside [0, 1] in between only for Back and Elastic.
float Evaluate(Ease ease, float t);
/// The curve's name as written in settings files ("OutQuad").
std::string_view Name(Ease ease);
/// The curve of that name (exact spelling), or nullopt.
std::optional<Ease> FromName(std::string_view name);

}  // namespace Easing
}  // namespace rt
