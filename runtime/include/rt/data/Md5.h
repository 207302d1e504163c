#pragma once
// MD5 digests (RFC 1321), for checking that a file is the one expected. Not for anything
// that has to resist tampering: MD5 is broken as a secure hash.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace rt {

/// An MD5 digest built up piece by piece: Update as often as needed, then Final.
class Md5 {
 public:
  /// The 16 digest bytes, in the order RFC 1321 gives them.
  using Digest = std::array<std::uint8_t, 16>;
  /// Bytes read per request when digesting a file.
  static constexpr std::size_t kReadBuffer = 64 * 1024;

  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  /// Feeds more input.
  void Update(std::span<const std::uint8_t> bytes);
  /// Feeds the bytes of a string.
  void Update(std::string_view bytes);
  /// The digest of everything fed since construction or the last Final; starts afresh.
  Digest Final();

  /// The digest of one buffer.
  static Digest Of(std::span<const std::uint8_t> bytes);
  /// The digest of a string's bytes.
  static Digest Of(std::string_view bytes);
  /// The digest of a file's whole content, read in kReadBuffer pieces. Throws
  /// std::filesystem::filesystem_error when the file cannot be opened or read.
  static Digest OfFile(const std::filesystem::path& path);
  /// The digest as 32 hexadecimal digits, upper case, in byte order, no separators.
  static std::string ToHex(const Digest& digest);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace rt
