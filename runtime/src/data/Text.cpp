#include "rt/data/Text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace rt {

namespace {

template <class T>
std::string Shortest(T v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The grammar both parsers share: [+-] digits [. digits] [(e|E) [+-] digits] for floats,
// [+-] digits for integers. from_chars alone would take "inf", "nan" and hex forms.
bool IsNumberText(std::string_view s, bool allowFraction) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (!allowFraction) return digits > 0 && i == s.size();
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

std::string_view WithoutPlus(std::string_view s) {
  return (!s.empty() && s[0] == '+') ? s.substr(1) : s;
}

}  // namespace

std::string Text::Of(float v) { return Shortest(v); }
std::string Text::Of(double v) { return Shortest(v); }

std::string Text::Float7(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  std::string s = buf;
  // %g keeps the exponent form for very large or small values; trim zeros of the mantissa.
  size_t e = s.find('e');
  std::string mantissa = e == std::string::npos ? s : s.substr(0, e);
  std::string exponent = e == std::string::npos ? "" : s.substr(e);
  if (mantissa.find('.') != std::string::npos) {
    while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
    if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
  }
  if (mantissa == "-0") mantissa = "0";
  return mantissa + exponent;
}

char32_t Text::NextCodepoint(std::string_view text, size_t& i) {
  constexpr char32_t kBad = 0xFFFD;
  const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  int extra;
  char32_t cp;
  char32_t least;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, least = 0x10000;
  } else {
    ++i;
    return kBad;
  }
  for (int k = 1; k <= extra; ++k) {
    if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return kBad;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kBad;
  }
  i += static_cast<size_t>(extra) + 1;
  return cp;
}

void Text::AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool Parse::TryInt32(std::string_view text, int32_t& out) {
  if (!IsNumberText(text, false)) return false;
  std::string_view s = WithoutPlus(text);
  int32_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc{} || r.ptr != s.data() + s.size()) return false;
  out = v;
  return true;
}

bool Parse::TryFloat(std::string_view text, float& out) {
  if (!IsNumberText(text, true)) return false;
  std::string_view s = WithoutPlus(text);
  // Read as double first so that "out of range" means beyond the float range, not a
  // quirk of the float parser on subnormals.
  double d = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), d);
  if (r.ec != std::errc{} || r.ptr != s.data() + s.size()) return false;
  // Beyond the float range is what rounds to infinity: the largest float plus half its
  // last place. Text that rounds to the largest float (its own shortest form among
  // them) is in range.
  const double limit = static_cast<double>(std::numeric_limits<float>::max()) + std::ldexp(1.0, 103);
  if (std::fabs(d) >= limit) return false;
  out = static_cast<float>(d);
  return true;
}

int32_t Parse::Int32(std::string_view text) {
  int32_t v = 0;
  if (!TryInt32(text, v)) throw ParseError("not a 32-bit integer: \"" + std::string(text) + "\"");
  return v;
}

float Parse::Float(std::string_view text) {
  float v = 0;
  if (!TryFloat(text, v)) throw ParseError("not a float: \"" + std::string(text) + "\"");
  return v;
}

}  // namespace rt
