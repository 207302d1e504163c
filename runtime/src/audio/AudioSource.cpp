/*
 * A component that plays one main clip and any number of overlapping one-shots through the audio
 * system. Awake takes an id and loads the clip, enabling may start it, and disabling or destroying
 * stops everything. The source holds only voice handles and asks the system whether they still
 * play. Its mute flag goes into each new voice and is passed on to those already started.
 */
#include "rt/audio/AudioSource.h"

#include "rt/audio/Audio.h"
#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"

namespace rt {

void AudioSource::Describe(TypeBuilder<AudioSource>& b) {
  b.Field("clip", &AudioSource::m_clipPath)
      .Field("mute", &AudioSource::m_mute)
      .Field("loop", &AudioSource::m_loop)
      .Field("playOnEnable", &AudioSource::m_playOnEnable);
}

AudioSystem& AudioSource::System() {
  // Kept from Awake: the audio system outlives the scene, so shutdown hooks still reach it.
  if (!m_audio) m_audio = &Runtime::Current().GetAudio();
  return *m_audio;
}

void AudioSource::Awake() {
  m_id = System().NextSourceId();
  m_oneShots.reserve(kOneShotRoom);  // a burst of pickups then finds its room
  // A clip set before Awake is kept; the path is loaded only when there is none.
  if (!m_clipPath.empty() && !m_clip) m_clip = System().LoadClip(m_clipPath);
}

void AudioSource::OnEnable() {
  if (m_playOnEnable && m_clip) Play();
}

void AudioSource::OnDisable() { StopAll(); }

void AudioSource::OnDestroy() { StopAll(); }

AudioVoice AudioSource::StartVoice(const AudioClip& clip, bool loop, bool oneShot) {
  const GameObject& obj = GetGameObject();
  // A muted source still starts its voices, silently, so unmuting later lets them be heard from
  // where they have got to.
  return System().Start({clip, loop, m_mute, oneShot, {m_id, obj.InstanceId(), obj.Name()}});
}

void AudioSource::SetClip(AudioClip clip) {
  // Setting the same clip again leaves it playing. Another clip stops the current voice, but does
  // not start by itself.
  if (clip == m_clip) return;
  System().Stop(m_clipVoice);
  m_clipVoice = {};
  m_clip = std::move(clip);
}

void AudioSource::Play() {
  // A disabled source is silent; past its last OnDisable nothing would stop a loop.
  if (!m_clip || !ActiveAndEnabled()) return;
  // Playing again restarts the clip and never overlaps it with itself; one-shots play on.
  System().Stop(m_clipVoice);
  m_clipVoice = StartVoice(m_clip, m_loop, false);
}

void AudioSource::Stop() { StopAll(); }

void AudioSource::StopAll() {
  if (!m_audio) return;  // never awake: nothing was played
  m_audio->Stop(m_clipVoice);
  m_clipVoice = {};
  for (const AudioVoice& v : m_oneShots) m_audio->Stop(v);
  m_oneShots.clear();
}

void AudioSource::PlayOneShot(const AudioClip& clip) {
  if (!clip || !ActiveAndEnabled()) return;
  // Without this the list would keep a handle for every one-shot since the last stop.
  ForgetEnded();
  m_oneShots.push_back(StartVoice(clip, false, true));
}

void AudioSource::ForgetEnded() {
  std::erase_if(m_oneShots, [this](const AudioVoice& v) { return !System().IsPlaying(v); });
}

void AudioSource::SetMute(bool mute) {
  if (mute == m_mute) return;
  m_mute = mute;
  // With no system fetched yet there are no voices to change; the flag is enough, as StartVoice
  // reads it.
  if (!m_audio) return;
  m_audio->SetMuted(m_clipVoice, mute);
  for (const AudioVoice& v : m_oneShots) m_audio->SetMuted(v, mute);
}

// Id 0 means no voice has been started, so the system need not be asked.
bool AudioSource::IsPlayingClip() { return m_clipVoice.id != 0 && System().IsPlaying(m_clipVoice); }

int AudioSource::OneShotsPlaying() {
  ForgetEnded();
  return static_cast<int>(m_oneShots.size());
}

bool AudioSource::IsPlaying() { return IsPlayingClip() || OneShotsPlaying() > 0; }

double AudioSource::PlaybackPosition() { return IsPlayingClip() ? System().Position(m_clipVoice) : 0.0; }

}  // namespace rt
