#pragma once
// What makes the sound: a backend plays voices (one clip playing once or looping, started
// by a source) and answers whether each still plays and where it is. The recording backend,
// the default, makes no sound: it follows each voice by game time and keeps a log of what
// played, when, on which source, muted or not.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "rt/audio/AudioClip.h"

namespace rt {

class Runtime;

/// A backend's voice; 0 is none.
using VoiceId = uint64_t;

/// Who asked for a voice, for logs.
struct AudioSourceInfo {
  int sourceId = 0;            ///< the AudioSource's own number, unique in its runtime
  int objectId = 0;            ///< its object's InstanceId
  std::string_view objectName; ///< its object's name
};

/// A voice to start.
struct VoiceRequest {
  AudioClip clip;        ///< never none
  bool loop = false;     ///< plays on from the start when it reaches the end
  bool muted = false;    ///< silent from the start; it still advances
  bool oneShot = false;  ///< a PlayOneShot, not the source's clip
  AudioSourceInfo source;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  /// Starts a voice from the clip's start; never 0.
  virtual VoiceId Start(const VoiceRequest& request) = 0;
  /// Ends a voice at once; an ended or unknown voice is ignored.
  virtual void Stop(VoiceId voice) = 0;
  /// Silences or restores a voice; it keeps advancing while silent.
  virtual void SetMuted(VoiceId voice, bool muted) = 0;
  /// True until a once-voice reaches its end or the voice is stopped; false for unknown ids.
  virtual bool IsPlaying(VoiceId voice) = 0;
  /// Seconds into the clip of a playing voice; 0 otherwise.
  virtual double Position(VoiceId voice) = 0;
  /// Holds every voice where it is (the window lost focus); Position stops advancing.
  /// Voices that follow game time need nothing: it stops too.
  virtual void PauseAll() {}
  /// Lets held voices go on from where they were.
  virtual void ResumeAll() {}
};

/// What happened to a voice, as the recording backend logs it.
enum class AudioEventKind { Play, OneShot, Stop, Mute, Unmute };

/// "play", "one-shot", "stop", "mute", "unmute".
const char* AudioEventKindName(AudioEventKind kind);

/// One line of the recording backend's log.
struct AudioEvent {
  double time = 0;        ///< game time
  uint64_t frame = 0;     ///< frame count
  AudioEventKind kind = AudioEventKind::Play;
  VoiceId voice = 0;
  int sourceId = 0;
  int objectId = 0;
  std::string objectName;
  std::string clipPath;
  bool muted = false;     ///< the voice's state after the event
};

/// The null backend: no sound, voices followed by the runtime's game time, a log of events.
class RecordingAudioBackend : public AudioBackend {
 public:
  /// The log keeps at most this many events by default; older ones are dropped.
  static constexpr size_t kMaxEvents = 100000;

  /// Reads game time and frame from `runtime`, which must outlive it.
  explicit RecordingAudioBackend(Runtime& runtime);

  /// Keeps at most `limit` events from now on (0: none, for a run that never reads them).
  void SetEventLimit(size_t limit);

  /// Records a Play or OneShot event.
  VoiceId Start(const VoiceRequest& request) override;
  /// Records a Stop event for a voice that was still playing.
  void Stop(VoiceId voice) override;
  /// Records Mute or Unmute when the voice plays and its state changes.
  void SetMuted(VoiceId voice, bool muted) override;
  bool IsPlaying(VoiceId voice) override;
  /// (now - start) mod length for a looping voice; now - start for a once-voice.
  double Position(VoiceId voice) override;

  /// True when the voice plays and is muted.
  bool IsMuted(VoiceId voice);
  /// Voices playing now.
  size_t PlayingCount();
  /// Voices playing now that are not muted (what a listener would hear).
  size_t AudibleCount();

  /// Everything recorded, oldest first.
  const std::deque<AudioEvent>& Events() const { return m_events; }
  /// Number of recorded events of that kind.
  size_t Count(AudioEventKind kind) const;
  /// Forgets the log (voices play on).
  void ClearEvents() { m_events.clear(); }

 private:
  struct Voice {
    VoiceId id = 0;
    AudioClip clip;
    double start = 0;
    bool loop = false;
    bool muted = false;
    int sourceId = 0;
    int objectId = 0;
    uint32_t name = 0;  // in m_names
  };
  /// The voice when it still plays; an ended one is forgotten here.
  Voice* Live(VoiceId voice);
  bool Ended(const Voice& v) const;
  void Record(AudioEventKind kind, const Voice& v);
  void ForgetEnded();
  uint32_t NameIndex(std::string_view name);

  Runtime& m_runtime;
  VoiceId m_next = 1;
  // What plays now: a handful at most, so a plain list that keeps its room, and the source
  // objects' names kept once each. A voice's start then allocates nothing once warm.
  static constexpr size_t kVoiceRoom = 32;
  std::vector<Voice> m_voices;
  std::vector<std::string> m_names;
  std::deque<AudioEvent> m_events;
  size_t m_eventLimit = kMaxEvents;
};

}  // namespace rt
