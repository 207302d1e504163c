#pragma once
// Text encodings by name, between the game's strings (always UTF-8) and file bytes.

#include <span>
#include <string>
#include <string_view>

#include "util/Stream.h"

namespace game {

class Encoding {
 public:
  /// The encoding of that name, any letter case: "utf-8" ("utf8"), "us-ascii" ("ascii"),
  /// "iso-8859-1" ("latin1"). Throws std::invalid_argument for any other name.
  static const Encoding& ByName(std::string_view name);
  /// UTF-8, the encoding of every text the game reads and writes unless told otherwise.
  static const Encoding& Utf8();

  /// The canonical name ("utf-8", "us-ascii", "iso-8859-1").
  std::string_view Name() const { return m_name; }
  /// The bytes of `text` (UTF-8) in this encoding: for UTF-8 the string's own bytes;
  /// characters that ASCII or Latin-1 cannot hold become '?'.
  Bytes Encode(std::string_view text) const;
  /// The text (UTF-8) that `bytes` hold in this encoding; a byte sequence that is not a
  /// character becomes U+FFFD. No byte-order mark is dropped here.
  std::string Decode(std::span<const std::uint8_t> bytes) const;

 private:
  enum class Kind { Utf8, Ascii, Latin1 };
  constexpr Encoding(Kind kind, std::string_view name) : m_kind(kind), m_name(name) {}

  Kind m_kind;
  std::string_view m_name;
};

}  // namespace game
