#pragma once
// Real sound: voices mixed by SDL2_mixer on SDL's audio device. Looping voices (the music)
// have channels of their own that one-shots never take; one-shots overlap on the rest.
// Without a sound device it plays on SDL's "dummy" driver, so the game goes on silently.
// The device can be opened after the backend is made (the window opens it once its first
// frame is shown): voices started before that are kept and start when it opens.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "rt/audio/AudioBackend.h"

struct Mix_Chunk;

namespace rt::window {

/// What the device was opened with.
struct AudioDeviceFormat {
  std::string driver;    ///< SDL's audio driver ("pulseaudio", "alsa", "disk", "dummy", ...)
  int frequency = 0;     ///< frames per second
  int channels = 0;      ///< 2 for stereo
  uint16_t format = 0;   ///< SDL_AudioFormat of the samples
  int bufferFrames = 0;  ///< frames per mix, the latency the mixer adds
};

class SdlMixerAudioBackend : public AudioBackend {
 public:
  /// Mixer channels in all; the first kLoopChannels are kept for looping voices.
  static constexpr int kChannels = 32;
  static constexpr int kLoopChannels = 4;
  /// Frames per mix: about 12 ms at 44.1 kHz.
  static constexpr int kBufferFrames = 512;

  /// Opens SDL's audio (the driver SDL_AUDIODRIVER names, else the default) and the mixer.
  /// When that fails it falls back to the "dummy" driver with one log line. Null only when
  /// even that fails, or while another one is open (the mixer is one per process).
  static std::unique_ptr<SdlMixerAudioBackend> Open();
  /// The backend with no device yet (null while another one is open). Until OpenDevice its
  /// voices wait, followed by the clock: a looping one plays on, a once-voice ends when its
  /// clip would have; those still playing then start from their beginning.
  static std::unique_ptr<SdlMixerAudioBackend> OpenLater();
  /// Opens SDL's audio and the mixer as Open does, once; later calls do nothing. False when
  /// not even the "dummy" driver opens: the voices then stay silent, followed by the clock.
  bool OpenDevice();
  /// OpenDevice has been called and opened the mixer.
  bool DeviceOpen() const { return m_deviceOpen; }
  /// Stops everything, frees the decoded clips, closes the mixer and SDL's audio.
  ~SdlMixerAudioBackend() override;
  SdlMixerAudioBackend(const SdlMixerAudioBackend&) = delete;
  SdlMixerAudioBackend& operator=(const SdlMixerAudioBackend&) = delete;

  VoiceId Start(const VoiceRequest& request) override;
  void Stop(VoiceId voice) override;
  void SetMuted(VoiceId voice, bool muted) override;
  bool IsPlaying(VoiceId voice) override;
  /// Seconds played, paused time excluded; looping voices modulo the clip's length.
  double Position(VoiceId voice) override;
  void PauseAll() override;
  void ResumeAll() override;

  const AudioDeviceFormat& Device() const { return m_device; }
  /// True when the fallback to the "dummy" driver was taken.
  bool Silent() const { return m_silent; }
  /// The mixer channel a playing voice is on, or -1.
  int ChannelOf(VoiceId voice);
  /// Voices playing now (muted or not).
  size_t PlayingCount();

 private:
  SdlMixerAudioBackend() = default;

  struct Voice {
    int channel = -1;
    uint32_t endMark = 0;  ///< the channel's end count when it started
    double start = 0;      ///< play clock at the start
    double length = 0;
    bool loop = false;
  };
  using Clock = std::chrono::steady_clock;

  /// A voice started before the device opened.
  struct Waiting {
    VoiceRequest request;
    double start = 0;  ///< play clock when it was asked for
    double length = 0;
  };

  Mix_Chunk* Chunk(const AudioClip& clip);
  void StartOnMixer(VoiceId id, const VoiceRequest& request);
  Waiting* WaitingVoice(VoiceId voice);
  Voice* Live(VoiceId voice);
  void Forget(VoiceId voice);
  int PickChannel(bool loop);
  /// Seconds the mixer has run since it opened, pauses excluded.
  double PlayClock() const;

  AudioDeviceFormat m_device;
  bool m_silent = false;
  bool m_deviceTried = false;
  bool m_deviceOpen = false;
  std::unordered_map<VoiceId, Waiting> m_waiting;
  VoiceId m_next = 1;
  std::unordered_map<VoiceId, Voice> m_voices;
  std::array<VoiceId, kChannels> m_owner{};
  std::unordered_map<std::string, Mix_Chunk*> m_chunks;
  bool m_paused = false;
  double m_clockBase = 0;
  Clock::time_point m_resumedAt = Clock::now();
};

}  // namespace rt::window
