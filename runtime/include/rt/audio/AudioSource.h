#pragma once
// A component that plays clips: its own clip (Play, optionally looping, optionally when it
// is enabled) and any number of overlapping one-shots. Mute silences all of them at once;
// they play on silently and are heard again where they are when unmuted.

#include <string>
#include <vector>

#include "rt/audio/AudioClip.h"
#include "rt/core/Component.h"

namespace rt {

class AudioSystem;

/// A voice of the audio system: the backend's id and the backend it was started on.
struct AudioVoice {
  uint64_t id = 0;
  uint64_t backend = 0;
};

/// Type "AudioSource". Configured fields: "clip" (resource path, loaded at creation),
/// "mute", "loop", "playOnEnable". Defaults: no clip, not muted, not looping, not playing
/// when enabled. Disabling the source or its object stops everything it plays.
class AudioSource : public Component {
  RT_COMPONENT(AudioSource)

 public:
  static void Describe(TypeBuilder<AudioSource>& b);

  /// Loads the configured clip path, if any.
  void Awake() override;
  /// Plays the clip when play-on-enable is set and there is a clip.
  void OnEnable() override;
  /// Stops the clip and the one-shots.
  void OnDisable() override;
  /// Stops whatever still plays.
  void OnDestroy() override;

  /// The clip Play uses; a different clip stops the one playing (one-shots go on).
  void SetClip(AudioClip clip);
  /// The clip Play uses, or none.
  const AudioClip& Clip() const { return m_clip; }
  /// Plays the clip from its start (restarting it if it plays), looping if set; no clip, or
  /// a source not enabled on an active object: nothing.
  void Play();
  /// Stops the clip and every one-shot of this source.
  void Stop();
  /// Plays `clip` once on top of whatever plays, leaving Clip() as it is; none, or a source
  /// not enabled on an active object: nothing.
  void PlayOneShot(const AudioClip& clip);

  /// Silences (or restores) the clip and the one-shots at once, those playing and later ones.
  void SetMute(bool mute);
  bool Mute() const { return m_mute; }
  /// Whether a later Play loops; the clip playing now keeps what it started with.
  void SetLoop(bool loop) { m_loop = loop; }
  bool Loop() const { return m_loop; }
  /// Whether becoming enabled plays the clip.
  void SetPlayOnEnable(bool play) { m_playOnEnable = play; }
  bool PlayOnEnable() const { return m_playOnEnable; }

  /// True while the clip or a one-shot of this source plays, heard or muted.
  bool IsPlaying();
  /// True while the clip started by Play plays.
  bool IsPlayingClip();
  /// One-shots of this source still playing.
  int OneShotsPlaying();
  /// Seconds into the clip started by Play; 0 when it does not play.
  double PlaybackPosition();
  /// This source's number, unique in its runtime (for logs and the recorder).
  int Id() const { return m_id; }

 private:
  AudioSystem& System();
  AudioVoice StartVoice(const AudioClip& clip, bool loop, bool oneShot);
  void StopAll();
  void ForgetEnded();

  std::string m_clipPath;  // configured; loaded at Awake
  bool m_mute = false;
  bool m_loop = false;
  bool m_playOnEnable = false;
  AudioClip m_clip;
  AudioSystem* m_audio = nullptr;
  int m_id = 0;
  AudioVoice m_clipVoice;
  static constexpr size_t kOneShotRoom = 16;
  std::vector<AudioVoice> m_oneShots;
};

}  // namespace rt
