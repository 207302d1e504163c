// The number parsers that read configuration values, names and tags. Their grammar is
// [+-] digits for integers and [+-] digits [. digits] [(e|E) [+-] digits] for floats; the
// target checks it against a plain reading of that grammar, that the throwing and the
// non-throwing forms agree, and that a value written as text reads back unchanged.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCommon.h"
#include "rt/data/Text.h"

namespace {

bool Digits(std::string_view s, size_t& i) {
  const size_t from = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  return i > from;
}

// The grammar alone, ranges aside.
bool LooksLikeInt(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  return Digits(s, i) && i == s.size();
}

bool LooksLikeFloat(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool digits = Digits(s, i);
  if (i < s.size() && s[i] == '.') {
    ++i;
    digits = Digits(s, i) || digits;
  }
  if (!digits) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!Digits(s, i)) return false;
  }
  return i == s.size();
}

void CheckInt(std::string_view text) {
  int32_t tried = 0;
  const bool ok = rt::Parse::TryInt32(text, tried);
  if (ok && !LooksLikeInt(text)) fuzz::Fail("TryInt32 accepted text outside the grammar");
  try {
    const int32_t v = rt::Parse::Int32(text);
    if (!ok || v != tried) fuzz::Fail("Int32 and TryInt32 disagree");
    if (rt::Parse::Int32(rt::Text::Of(static_cast<int>(v))) != v) fuzz::Fail("an integer does not read back");
  } catch (const rt::ParseError&) {
    if (ok) fuzz::Fail("Int32 threw where TryInt32 accepted");
  }
}

void CheckFloat(std::string_view text) {
  float tried = 0;
  const bool ok = rt::Parse::TryFloat(text, tried);
  if (ok && !LooksLikeFloat(text)) fuzz::Fail("TryFloat accepted text outside the grammar");
  if (ok && !std::isfinite(tried)) fuzz::Fail("TryFloat answered a value that is not finite");
  try {
    const float v = rt::Parse::Float(text);
    if (!ok || !(v == tried || (std::isnan(v) && std::isnan(tried)))) fuzz::Fail("Float and TryFloat disagree");
    const std::string written = rt::Text::Of(v);
    float back = 0;
    if (!rt::Parse::TryFloat(written, back) || back != v)
      fuzz::Fail("the float written as \"" + written + "\" does not read back");
    (void)rt::Text::Float7(v);
  } catch (const rt::ParseError&) {
    if (ok) fuzz::Fail("Float threw where TryFloat accepted");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  CheckInt(text);
  CheckFloat(text);
  return 0;
}
