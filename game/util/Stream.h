#pragma once
// A sequence of bytes with a position, as the file helpers read and write it. FileStream
// is the one over a file; tests put their own in its place.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace game {

/// Byte contents of a file.
using Bytes = std::vector<std::uint8_t>;

class Stream {
 public:
  virtual ~Stream() = default;

  /// Total length in bytes.
  virtual std::int64_t Length() = 0;
  /// Offset of the next byte to read or write.
  virtual std::int64_t Position() = 0;
  /// One request for up to `buffer.size()` bytes; may deliver fewer, 0 only at the end.
  virtual std::size_t Read(std::span<std::uint8_t> buffer) = 0;
  /// Writes every byte at the position, or throws.
  virtual void Write(std::span<const std::uint8_t> bytes) = 0;
  /// Hands buffered writes to the file system.
  virtual void Flush() = 0;
  /// Flushes and releases the stream; later calls other than Close fail. Closing twice is harmless.
  virtual void Close() = 0;
};

}  // namespace game
