#pragma once
// Audio sources and clips over a backend (a recording one by default).

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "rt/audio/AudioBackend.h"
#include "rt/audio/AudioClip.h"
#include "rt/audio/AudioSource.h"
#include "rt/core/ComponentType.h"

namespace rt {

class Runtime;

/// The runtime's audio: the clip cache and the backend every source plays on.
class AudioSystem {
 public:
  /// Starts with a RecordingAudioBackend.
  explicit AudioSystem(Runtime& runtime);
  ~AudioSystem();

  /// The clip at <path>.wav, else <path>.ogg below the assets folder, or none without a
  /// message when there is no such file. Cached, misses too; a damaged file is logged once.
  AudioClip LoadClip(std::string_view path);
  /// Forgets every cached clip and miss (clips in use stay valid).
  void ClearClipCache() { m_clips.clear(); }

  /// Replaces the backend (null: a new recording one); voices on the old one end with it.
  void SetBackend(std::unique_ptr<AudioBackend> backend);
  /// The backend in use.
  AudioBackend& Backend() { return *m_backend; }
  /// The backend when it is a recording one, else null.
  RecordingAudioBackend* Recorder() { return m_recorder; }

  /// Starts a voice on the backend.
  AudioVoice Start(const VoiceRequest& request);
  /// Stops a voice; one of an earlier backend is ignored.
  void Stop(AudioVoice voice);
  /// Mutes or unmutes a voice.
  void SetMuted(AudioVoice voice, bool muted);
  /// False once the voice ended or was stopped, or its backend was replaced.
  bool IsPlaying(AudioVoice voice);
  /// Seconds into the voice's clip; 0 when it does not play.
  double Position(AudioVoice voice);

  /// A new source number (AudioSource::Id).
  int NextSourceId() { return ++m_sources; }

 private:
  bool Current(AudioVoice v) const { return v.id != 0 && v.backend == m_generation; }

  Runtime& m_runtime;
  std::unique_ptr<AudioBackend> m_backend;
  RecordingAudioBackend* m_recorder = nullptr;
  uint64_t m_generation = 1;
  int m_sources = 0;
  std::map<std::string, AudioClip, std::less<>> m_clips;
};

/// Adds this facility's component types to the registry.
void RegisterAudioTypes(TypeRegistry& types);

}  // namespace rt
