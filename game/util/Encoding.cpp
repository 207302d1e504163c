/*
 * Converts text between UTF-8 strings and bytes in UTF-8, ASCII or Latin-1. ByName and Utf8 hand
 * out shared constant objects, and their kind steers Encode and Decode. Both walk the input
 * through NextUtf8 where it is UTF-8 to be taken apart, and Decode builds its result with
 * AppendUtf8. Malformed input does not throw: it turns into U+FFFD, or '?' where the target cannot
 * hold that.
 */
#include "util/Encoding.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace game {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The lead byte's high bits tell the length, and each continuation byte carries six bits: U+00E9
// becomes C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The next character of UTF-8 input at `i`, advancing `i`. A malformed sequence (bad lead,
// missing or bad continuation, overlong form, surrogate, beyond U+10FFFF) gives U+FFFD and
// consumes only its first byte, so the bytes after it are read afresh.
char32_t NextUtf8(std::span<const std::uint8_t> s, std::size_t& i) {
  const std::uint8_t lead = s[i];
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int extra = 0;
  char32_t c = 0;
  // Smallest character that needs this length; a lower result is an overlong form, as C0 80 is for
  // 0.
  char32_t min = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07, min = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  // i + extra is the index of the last byte needed, so it must lie inside the input before the
  // loop reads it.
  if (i + static_cast<std::size_t>(extra) >= s.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    const std::uint8_t b = s[i + static_cast<std::size_t>(k)];
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    // E2 82 AC goes 0x2, 0x82, 0x20AC.
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += static_cast<std::size_t>(extra) + 1;
  return c;
}

std::span<const std::uint8_t> AsBytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes from 0x80 up would be as signed char.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

const Encoding& Encoding::Utf8() {
  static constexpr Encoding kUtf8(Kind::Utf8, "utf-8");
  return kUtf8;
}

const Encoding& Encoding::ByName(std::string_view name) {
  // Static, so the returned references stay valid after the call.
  static constexpr Encoding kAscii(Kind::Ascii, "us-ascii");
  static constexpr Encoding kLatin1(Kind::Latin1, "iso-8859-1");
  const std::string n = Lower(name);
  if (n == "utf-8" || n == "utf8") return Utf8();
  if (n == "us-ascii" || n == "ascii") return kAscii;
  if (n == "iso-8859-1" || n == "latin1") return kLatin1;
  throw std::invalid_argument("unknown text encoding \"" + std::string(name) + "\"");
}

Bytes Encoding::Encode(std::string_view text) const {
  const auto in = AsBytes(text);
  if (m_kind == Kind::Utf8) return Bytes(in.begin(), in.end());  // game strings are UTF-8 already
  // First character that no longer fits: U+00E9 is the byte E9 in Latin-1 but '?' in ASCII.
  const char32_t limit = m_kind == Kind::Ascii ? 0x80 : 0x100;
  Bytes out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    const char32_t c = NextUtf8(in, i);
    out.push_back(c < limit ? static_cast<std::uint8_t>(c) : static_cast<std::uint8_t>('?'));
  }
  return out;
}

std::string Encoding::Decode(std::span<const std::uint8_t> bytes) const {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t c = kReplacement;
    if (m_kind == Kind::Utf8) {
      c = NextUtf8(bytes, i);
    } else {
      // An ASCII byte from 0x80 up keeps the replacement set above.
      if (m_kind == Kind::Latin1 || bytes[i] < 0x80) c = bytes[i];
      ++i;
    }
    AppendUtf8(out, c);
  }
  return out;
}

}  // namespace game
