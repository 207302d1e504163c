#pragma once
// Audio clips: a shared handle to a sound file below the assets folder, loaded by path
// ("Audios/Sounds/gold" is <assets>/Audios/Sounds/gold.wav, or .ogg). Only the header is
// read here, enough to know the clip's length; a backend that makes sound loads the rest.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

/// The container a clip was read from.
enum class AudioFileFormat { Wav, OggVorbis };

/// What a clip's header says.
struct AudioClipInfo {
  AudioFileFormat format = AudioFileFormat::Wav;
  int sampleRate = 0;   ///< frames per second
  int channels = 0;
  double length = 0;    ///< seconds
};

/// The header of a WAV (RIFF) or Ogg Vorbis file, chosen by its first bytes; none for a
/// missing, truncated or malformed file, with the reason in `why` when given.
std::optional<AudioClipInfo> ReadAudioClipInfo(const std::filesystem::path& file, std::string* why = nullptr);

/// A loaded clip, shared by everything that plays it; default-constructed it is none.
class AudioClip {
 public:
  AudioClip() = default;
  /// A clip for `path` (its resource path) read from `file`.
  AudioClip(std::string path, std::filesystem::path file, AudioClipInfo info);

  /// The current runtime's clip at that resource path, or none (cached, see AudioSystem).
  static AudioClip Load(std::string_view path);

  /// False for none.
  explicit operator bool() const { return m_data != nullptr; }
  /// Resource path it was loaded by ("" for none).
  const std::string& Path() const;
  /// The file it was read from (empty for none).
  const std::filesystem::path& File() const;
  /// Length in seconds (0 for none).
  double Length() const { return m_data ? m_data->info.length : 0.0; }
  /// Frames per second (0 for none).
  int Frequency() const { return m_data ? m_data->info.sampleRate : 0; }
  /// Channel count (0 for none).
  int Channels() const { return m_data ? m_data->info.channels : 0; }
  /// The file's container (Wav for none).
  AudioFileFormat Format() const { return m_data ? m_data->info.format : AudioFileFormat::Wav; }

  /// Same loaded clip (two nones are equal).
  friend bool operator==(const AudioClip& a, const AudioClip& b) { return a.m_data == b.m_data; }
  friend bool operator==(const AudioClip& a, std::nullptr_t) { return a.m_data == nullptr; }

 private:
  struct Data {
    std::string path;
    std::filesystem::path file;
    AudioClipInfo info;
  };
  std::shared_ptr<const Data> m_data;
};

}  // namespace rt
