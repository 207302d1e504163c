#include "rt/audio/AudioClip.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

#include "rt/audio/Audio.h"
#include "rt/core/Runtime.h"

namespace rt {

namespace {

// The largest Ogg page: 27 header bytes, 255 lacing values, 255 segments of 255 bytes.
constexpr size_t kMaxOggPage = 27 + 255 + 255 * 255;

// Plain reads at offsets: a stream's buffer and locale cost more than the few header bytes
// read of each clip while the scene awakes.
class FileBytes {
 public:
  explicit FileBytes(const std::filesystem::path& file) : m_fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (m_fd < 0) return;
    const off_t end = ::lseek(m_fd, 0, SEEK_END);
    if (end < 0) return;
    m_size = static_cast<uint64_t>(end);
    m_open = true;
  }
  ~FileBytes() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  bool Open() const { return m_open; }
  uint64_t Size() const { return m_size; }
  /// Up to n bytes from offset; fewer at the end of the file.
  std::string Read(uint64_t offset, size_t n) {
    std::string out;
    if (offset >= m_size) return out;
    n = static_cast<size_t>(std::min<uint64_t>(n, m_size - offset));
    out.resize(n);
    size_t got = 0;
    while (got < n) {
      const ssize_t r = ::pread(m_fd, out.data() + got, n - got, static_cast<off_t>(offset + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    out.resize(got);
    return out;
  }

 private:
  int m_fd = -1;
  uint64_t m_size = 0;
  bool m_open = false;
};

uint32_t U16(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}
uint32_t U32(std::string_view b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }
uint64_t U64(std::string_view b, size_t at) { return U32(b, at) | static_cast<uint64_t>(U32(b, at + 4)) << 32; }

std::optional<AudioClipInfo> Fail(std::string* why, const char* reason) {
  if (why) *why = reason;
  return std::nullopt;
}

std::optional<AudioClipInfo> ReadWav(FileBytes& f, std::string* why) {
  const std::string riff = f.Read(0, 12);
  if (riff.size() < 12 || riff.compare(8, 4, "WAVE") != 0) return Fail(why, "not a WAVE file");
  bool haveFmt = false, haveData = false;
  uint32_t format = 0, channels = 0, rate = 0, blockAlign = 0, bits = 0;
  uint64_t dataBytes = 0;
  uint64_t at = 12;
  // Chunks in any order; unknown ones (LIST, fact, cue ...) are skipped.
  while (!(haveFmt && haveData)) {
    const std::string head = f.Read(at, 8);
    if (head.size() < 8) return Fail(why, haveFmt ? "no data chunk" : "no fmt chunk");
    const uint64_t size = U32(head, 4);
    const uint64_t body = at + 8;
    if (head.compare(0, 4, "fmt ") == 0) {
      if (size < 16) return Fail(why, "fmt chunk too short");
      const std::string fmt = f.Read(body, 16);
      if (fmt.size() < 16) return Fail(why, "truncated fmt chunk");
      format = U16(fmt, 0);
      channels = U16(fmt, 2);
      rate = U32(fmt, 4);
      blockAlign = U16(fmt, 12);
      bits = U16(fmt, 14);
      haveFmt = true;
    } else if (head.compare(0, 4, "data") == 0) {
      // A recorder that never patched the size (0 or 0xFFFFFFFF) leaves the rest of the file.
      dataBytes = std::min<uint64_t>(size, f.Size() - body);
      haveData = true;
    }
    at = body + size + (size & 1);
  }
  // Formats whose frames have a fixed size: PCM, float, A-law, mu-law, extensible.
  if (format != 1 && format != 3 && format != 6 && format != 7 && format != 0xFFFE)
    return Fail(why, "unsupported WAVE encoding");
  if (channels == 0 || rate == 0) return Fail(why, "no channels or sample rate");
  if (rate > static_cast<uint32_t>(std::numeric_limits<int>::max())) return Fail(why, "sample rate out of range");
  if (blockAlign == 0) blockAlign = channels * ((bits + 7) / 8);
  if (blockAlign == 0) return Fail(why, "no frame size");
  AudioClipInfo info;
  info.format = AudioFileFormat::Wav;
  info.sampleRate = static_cast<int>(rate);
  info.channels = static_cast<int>(channels);
  info.length = static_cast<double>(dataBytes / blockAlign) / rate;
  return info;
}

uint32_t OggCrc(std::string_view page) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  uint32_t crc = 0;
  for (size_t i = 0; i < page.size(); ++i) {
    // The checksum field itself counts as zeros.
    const uint8_t byte = (i >= 22 && i < 26) ? 0 : static_cast<uint8_t>(page[i]);
    crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
  }
  return crc;
}

/// The length of the whole page starting at `at` in `buf`, or 0 when it is no whole, sound page.
size_t OggPageAt(std::string_view buf, size_t at) {
  if (buf.size() - at < 27 || buf.compare(at, 4, "OggS") != 0 || buf[at + 4] != 0) return 0;
  const size_t segments = static_cast<uint8_t>(buf[at + 26]);
  if (buf.size() - at < 27 + segments) return 0;
  size_t body = 0;
  for (size_t i = 0; i < segments; ++i) body += static_cast<uint8_t>(buf[at + 27 + i]);
  const size_t total = 27 + segments + body;
  if (buf.size() - at < total) return 0;
  if (OggCrc(buf.substr(at, total)) != U32(buf, at + 22)) return 0;
  return total;
}

std::optional<AudioClipInfo> ReadOgg(FileBytes& f, std::string* why) {
  const std::string first = f.Read(0, kMaxOggPage);
  const size_t firstLen = OggPageAt(first, 0);
  if (firstLen == 0) return Fail(why, "bad first Ogg page");
  const std::string_view page(first.data(), firstLen);
  const size_t body = 27 + static_cast<uint8_t>(page[26]);
  // The identification header: type 1, "vorbis", version, channels, rate, bitrates, block sizes, framing.
  if (!(static_cast<uint8_t>(page[5]) & 0x02) || firstLen - body < 30 || page[body] != 1 ||
      page.compare(body + 1, 6, "vorbis") != 0)
    return Fail(why, "no Vorbis identification header");
  const std::string_view id = page.substr(body);
  if (U32(id, 7) != 0 || !(static_cast<uint8_t>(id[29]) & 1)) return Fail(why, "bad Vorbis identification header");
  const uint32_t channels = static_cast<uint8_t>(id[11]);
  const uint32_t rate = U32(id, 12);
  if (channels == 0 || rate == 0) return Fail(why, "no channels or sample rate");
  if (rate > static_cast<uint32_t>(std::numeric_limits<int>::max())) return Fail(why, "sample rate out of range");
  const uint32_t serial = U32(page, 14);

  // The last page of the stream carries the total number of frames as its granule position.
  const uint64_t tailStart = f.Size() > kMaxOggPage ? f.Size() - kMaxOggPage : 0;
  const std::string tail = f.Read(tailStart, kMaxOggPage);
  for (size_t at = tail.size() < 27 ? 0 : tail.size() - 27 + 1; at-- > 0;) {
    if (tail[at] != 'O' || OggPageAt(tail, at) == 0 || U32(tail, at + 14) != serial) continue;
    const uint64_t granule = U64(tail, at + 6);
    if (granule == ~uint64_t{0}) continue;  // no packet ends on this page
    AudioClipInfo info;
    info.format = AudioFileFormat::OggVorbis;
    info.sampleRate = static_cast<int>(rate);
    info.channels = static_cast<int>(channels);
    info.length = static_cast<double>(granule) / rate;
    return info;
  }
  return Fail(why, "no last Ogg page");
}

}  // namespace

std::optional<AudioClipInfo> ReadAudioClipInfo(const std::filesystem::path& file, std::string* why) {
  FileBytes f(file);
  if (!f.Open()) return Fail(why, "cannot open");
  const std::string magic = f.Read(0, 4);
  if (magic == "RIFF") return ReadWav(f, why);
  if (magic == "OggS") return ReadOgg(f, why);
  return Fail(why, "neither a WAVE nor an Ogg file");
}

AudioClip::AudioClip(std::string path, std::filesystem::path file, AudioClipInfo info)
    : m_data(std::make_shared<const Data>(Data{std::move(path), std::move(file), info})) {}

AudioClip AudioClip::Load(std::string_view path) { return Runtime::Current().GetAudio().LoadClip(path); }

const std::string& AudioClip::Path() const {
  static const std::string none;
  return m_data ? m_data->path : none;
}

const std::filesystem::path& AudioClip::File() const {
  static const std::filesystem::path none;
  return m_data ? m_data->file : none;
}

}  // namespace rt
