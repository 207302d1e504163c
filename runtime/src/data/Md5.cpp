/*
 * Computes MD5 digests of byte ranges, strings and whole files, and turns a digest into upper-case
 * hex. Input flows through Update into State::Feed, which hands full 64-byte blocks to Compress
 * and keeps the remainder for the next call. Final pads that remainder, reads the digest out of
 * the four state words and resets the state. The one-shot helpers drive the same path on a local
 * object, so how the input is cut into pieces does not change the digest.
 */
#include "rt/data/Md5.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace rt {

// The digest is computed here rather than by a crypto library: the game needs nothing else
// of one, and loading one costs every start-up more than all the digests of a run.
struct Md5::State {
  std::array<std::uint32_t, 4> h{};
  std::array<std::uint8_t, 64> block{};
  // Below 64 between calls: Feed compresses the block as soon as it fills.
  std::size_t used = 0;       ///< bytes waiting in block
  std::uint64_t length = 0;   ///< bytes fed in all

  void Begin();
  void Feed(const std::uint8_t* data, std::size_t size);
};

namespace {

constexpr std::array<std::uint32_t, 64> kSine = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr std::array<int, 64> kShift = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                        5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// Needs n from 1 to 31, since shifting 32 bits by 32 is undefined; kShift stays within 4 to 23.
std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// One 64-byte block into the state (RFC 1321, section 3.4); words are little-endian.
void Compress(std::array<std::uint32_t, 4>& h, const std::uint8_t* block) {
  std::uint32_t m[16];
  // Built byte by byte, so host byte order and alignment don't matter: 01 02 03 04 gives
  // 0x04030201. The casts come before the shifts to keep a high byte out of the sign bit of an
  // int.
  for (int i = 0; i < 16; ++i)
    m[i] = static_cast<std::uint32_t>(block[i * 4]) | static_cast<std::uint32_t>(block[i * 4 + 1]) << 8 |
           static_cast<std::uint32_t>(block[i * 4 + 2]) << 16 | static_cast<std::uint32_t>(block[i * 4 + 3]) << 24;
  std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f = 0;
    int g = 0;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      // Each round visits all 16 words in its own order; here i = 16, 17, 18 pick words 1, 6, 11.
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    // The order matters: d is saved before it is overwritten, and the sum below still needs the
    // old a and b.
    const std::uint32_t next = d;
    d = c;
    c = b;
    b = b + RotateLeft(a + f + kSine[static_cast<std::size_t>(i)] + m[g], kShift[static_cast<std::size_t>(i)]);
    a = next;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
}

std::filesystem::filesystem_error FileError(const char* what, const std::filesystem::path& path, int err) {
  return std::filesystem::filesystem_error(what, path, std::error_code(err, std::generic_category()));
}

// Closes the file on every way out.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void Md5::State::Begin() {
  State& s = *this;
  s.h = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  s.used = 0;
  s.length = 0;
}

void Md5::State::Feed(const std::uint8_t* data, std::size_t size) {
  State& s = *this;
  s.length += size;
  // Top up a waiting partial block first. With 60 bytes waiting and 10 arriving, 4 complete the
  // block and the other 6 start the next one.
  if (s.used > 0) {
    const std::size_t take = std::min(size, s.block.size() - s.used);
    std::memcpy(s.block.data() + s.used, data, take);
    s.used += take;
    data += take;
    size -= take;
    if (s.used < s.block.size()) return;
    Compress(s.h, s.block.data());
    s.used = 0;
  }
  // Full blocks are compressed straight from the caller's memory, without a copy.
  for (; size >= 64; data += 64, size -= 64) Compress(s.h, data);
  if (size > 0) std::memcpy(s.block.data(), data, size);
  s.used = size;
}

Md5::Md5() : m_state(std::make_unique<State>()) { m_state->Begin(); }

Md5::~Md5() = default;

void Md5::Update(std::span<const std::uint8_t> bytes) {
  // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
  if (bytes.empty()) return;
  m_state->Feed(bytes.data(), bytes.size());
}

void Md5::Update(std::string_view bytes) {
  Update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Md5::Digest Md5::Final() {
  State& s = *m_state;
  // Padding: a 1 bit, zeros up to 56 bytes of a block, then the length in bits, little-endian.
  const std::uint64_t bits = s.length * 8;
  static constexpr std::uint8_t kPad[64] = {0x80};
  // Adds 1 to 64 bytes: 3 waiting take 53, while 56 waiting take 64 and spill into another block.
  // The bit count is taken beforehand because Feed counts padding too.
  s.Feed(kPad, s.used < 56 ? 56 - s.used : 120 - s.used);
  std::uint8_t tail[8];
  for (int i = 0; i < 8; ++i) tail[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  // These 8 bytes fill the block exactly, so Feed compresses it and nothing is left waiting.
  s.Feed(tail, sizeof tail);
  Digest digest{};
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t k = 0; k < 4; ++k) digest[i * 4 + k] = static_cast<std::uint8_t>(s.h[i] >> (8 * k));
  // Lets the same object digest a new message.
  s.Begin();
  return digest;
}

Md5::Digest Md5::Of(std::span<const std::uint8_t> bytes) {
  Md5 md5;
  md5.Update(bytes);
  return md5.Final();
}

Md5::Digest Md5::Of(std::string_view bytes) {
  Md5 md5;
  md5.Update(bytes);
  return md5.Final();
}

Md5::Digest Md5::OfFile(const std::filesystem::path& path) {
  // stdio rather than a stream: fread/ferror tell a read error (a directory, a failing
  // disk) from the end of the file, so a failure never passes for a short file.
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw FileError("cannot open file", path, errno != 0 ? errno : EIO);
  Md5 md5;
  std::vector<std::uint8_t> buffer(kReadBuffer);
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    md5.Update(std::span(buffer.data(), got));
    // A short read is either an error or the end. A file that exactly fills the buffer takes one
    // more read, which yields 0 bytes.
    if (got < buffer.size()) {
      if (std::ferror(file.get())) throw FileError("cannot read file", path, errno != 0 ? errno : EIO);
      if (std::feof(file.get())) break;
    }
  }
  return md5.Final();
}

std::string Md5::ToHex(const Digest& digest) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (std::uint8_t b : digest) {
    // High half first: 0x3F becomes "3F".
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 0x0F]);
  }
  return hex;
}

}  // namespace rt
