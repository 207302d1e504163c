#pragma once
// Values as text and text as values, the one way the game turns numbers into labels and
// log lines and reads numbers out of names, tags and configuration.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rt {

/// A text that is not a number of the asked kind, or is out of its range.
class ParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Text {
 public:
  /// "True" / "False".
  static std::string Of(bool b) { return b ? "True" : "False"; }
  /// Plain decimal.
  static std::string Of(int v) { return std::to_string(v); }
  static std::string Of(int64_t v) { return std::to_string(v); }
  /// The shortest text that reads back as the same float ("0.5", "-90", "0.42857143").
  static std::string Of(float v);
  /// The shortest text that reads back as the same double ("5", "-12", "1e+21").
  static std::string Of(double v);
  /// A float as log lines show it: at most seven significant digits, trailing zeros and a
  /// trailing point dropped ("3", "0.4285714", "-90").
  static std::string Float7(float v);

  /// The code point at byte `i` of UTF-8 text; `i` moves past it. A broken sequence gives
  /// U+FFFD and moves one byte.
  static char32_t NextCodepoint(std::string_view text, size_t& i);
  /// Appends code point `cp` (at most U+10FFFF) to `out` as UTF-8.
  static void AppendUtf8(std::string& out, char32_t cp);
};

class Parse {
 public:
  /// Optional sign and decimal digits, nothing else; throws ParseError on anything else or
  /// outside the 32-bit range.
  static int32_t Int32(std::string_view text);
  /// Optional sign, digits with an optional "." part, optional exponent; throws ParseError
  /// on anything else, on "inf"/"nan", and outside the float range.
  static float Float(std::string_view text);
  /// As Int32 / Float, without throwing.
  static bool TryInt32(std::string_view text, int32_t& out);
  static bool TryFloat(std::string_view text, float& out);
};

}  // namespace rt
