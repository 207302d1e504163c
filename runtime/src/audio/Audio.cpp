/*
 * Loads clips by path, remembers the result, and passes voice calls on to one exchangeable
 * backend. A voice handle pairs the backend's id with the generation it was started in. Stopping,
 * muting and queries check that handle first, so an id given out by a replaced backend never
 * reaches its successor.
 */
#include "rt/audio/Audio.h"

#include <system_error>

#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/data/Assets.h"

namespace rt {

AudioSystem::AudioSystem(Runtime& runtime) : m_runtime(runtime) { SetBackend(nullptr); }

AudioSystem::~AudioSystem() = default;

AudioClip AudioSystem::LoadClip(std::string_view path) {
  auto it = m_clips.find(path);
  if (it != m_clips.end()) return it->second;
  AudioClip clip;
  if (!path.empty()) {
    // A .wav wins over an .ogg of the same path. The search ends at the first file that exists,
    // even if its header cannot be read: that is logged and an empty clip is kept.
    for (std::string_view ext : {".wav", ".ogg"}) {
      const auto file = m_runtime.GetAssets().Resolve(path, ext);
      if (!file) break;  // outside the assets folder: no resource
      std::error_code ec;
      if (!std::filesystem::is_regular_file(*file, ec)) continue;
      std::string why;
      if (auto info = ReadAudioClipInfo(*file, &why))
        clip = AudioClip(std::string(path), *file, *info);
      else
        Log::Error("audio clip " + std::string(path) + std::string(ext) + ": " + why);
      break;
    }
  }
  // Misses are kept too: the game asks for the same clip at every pickup.
  m_clips.emplace(std::string(path), clip);
  return clip;
}

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
  if (!backend) backend = std::make_unique<RecordingAudioBackend>(m_runtime);
  // Taken before the move below empties the pointer; null when the backend is of another kind.
  m_recorder = dynamic_cast<RecordingAudioBackend*>(backend.get());
  m_backend = std::move(backend);
  // Sources still holding voices of the old backend find them ended.
  ++m_generation;
}

AudioVoice AudioSystem::Start(const VoiceRequest& request) { return {m_backend->Start(request), m_generation}; }

void AudioSystem::Stop(AudioVoice voice) {
  if (Current(voice)) m_backend->Stop(voice.id);
}

void AudioSystem::SetMuted(AudioVoice voice, bool muted) {
  if (Current(voice)) m_backend->SetMuted(voice.id, muted);
}

bool AudioSystem::IsPlaying(AudioVoice voice) { return Current(voice) && m_backend->IsPlaying(voice.id); }

double AudioSystem::Position(AudioVoice voice) { return Current(voice) ? m_backend->Position(voice.id) : 0.0; }

void RegisterAudioTypes(TypeRegistry& types) { types.Register<AudioSource>(); }

}  // namespace rt
