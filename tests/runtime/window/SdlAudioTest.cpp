// The SDL2_mixer backend: what it plays is heard (SDL's disk driver writes the mix to a
// file), muted voices run silently, the music keeps its channel, pausing holds everything,
// and a machine without sound still opens.

#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "rt/core/Log.h"
#include "rt/window/SdlAudio.h"

namespace {

using rt::window::SdlMixerAudioBackend;

/// Sets SDL's audio variables for one test and removes them after.
class AudioEnv {
 public:
  // SDL reads these variables when it opens audio, so each test declares its AudioEnv before the
  // backend; locals go in reverse order, which closes the device before the variables are removed.
  // With no diskFile the two disk variables stay unset, as the dummy driver has no use for them.
  AudioEnv(const char* driver, const std::string& diskFile = "") {
    setenv("SDL_AUDIODRIVER", driver, 1);
    if (!diskFile.empty()) {
      setenv("SDL_DISKAUDIOFILE", diskFile.c_str(), 1);
      // The disk driver sleeps a buffer's worth between writes; 2 ms runs it ~6 times faster.
      setenv("SDL_DISKAUDIODELAY", "2", 1);
    }
  }
  // Unsetting a variable that was not set is no error, so one destructor serves every driver.
  ~AudioEnv() {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
  }
};

// `path` has no extension: it names the clip as it stands, and the file is found by adding the
// asset root and ".wav". If the header cannot be read, the test is marked as failed and goes on
// with an empty clip, so the empty `info` is not dereferenced.
rt::AudioClip Clip(const std::string& path) {
  const std::filesystem::path file = std::string(SPLITSTRIDE_ASSETS) + "/" + path + ".wav";
  auto info = rt::ReadAudioClipInfo(file);
  EXPECT_TRUE(info) << file;
  return info ? rt::AudioClip(path, file, *info) : rt::AudioClip();
}

rt::VoiceRequest Request(const rt::AudioClip& clip, bool loop = false, bool muted = false) {
  rt::VoiceRequest r;
  r.clip = clip;
  r.loop = loop;
  r.muted = muted;
  // Tied to `loop`, so a request is either a loop or a one-shot, and the channel range the tests
  // expect follows from that one flag.
  r.oneShot = !loop;
  return r;
}

/// Polls until the voice ends; false when it still plays after `seconds`.
bool WaitEnd(SdlMixerAudioBackend& audio, rt::VoiceId voice, double seconds = 5) {
  // Each turn sleeps 5 ms, so 200 turns make a second: the default 5 gives 1000 polls. A sleep may
  // overrun, which makes the limit a least time and not an exact one.
  for (int i = 0; i < seconds * 200; ++i) {
    if (!audio.IsPlaying(voice)) return true;
    SDL_Delay(5);
  }
  return false;
}

/// What the disk driver wrote, as 16-bit samples.
struct Output {
  size_t samples = 0;
  int peak = 0;
};
// Call this once the backend is gone, so that the driver has closed the file and all of the mix is
// in it. A missing file gives no samples and a peak of 0, the same peak as silence, so callers
// check `samples` as well.
Output ReadOutput(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Output out;
  out.samples = bytes.size() / 2;
  // Testing i + 1 leaves out a lone last byte: 5 bytes give two samples, read at 0 and 2.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    int16_t s;
    std::memcpy(&s, &bytes[i], 2);
    // Widened to int before taking the size, as the lowest sample, -32768, has no positive
    // counterpart in 16 bits.
    out.peak = std::max(out.peak, std::abs(static_cast<int>(s)));
  }
  return out;
}

class SdlAudio : public ::testing::Test {
 protected:
  std::string DiskFile() const { return (m_tmp / "out.raw").string(); }

  testsupport::TempDir m_tmp{"sdlaudio"};
};

TEST_F(SdlAudio, AOneShotIsHeardInTheDiskDriversOutput) {
  const std::string file = DiskFile();
  {
    AudioEnv env("disk", file);
    auto audio = SdlMixerAudioBackend::Open();
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->Device().driver, "disk");
    EXPECT_FALSE(audio->Silent());
    // ReadOutput takes the bytes as native 16-bit samples; in another format the peak would mean
    // nothing, so the test stops here.
    ASSERT_EQ(audio->Device().format, AUDIO_S16SYS);
    const rt::VoiceId voice = audio->Start(Request(Clip("Audios/Sounds/gold")));
    EXPECT_TRUE(audio->IsPlaying(voice));
    EXPECT_TRUE(WaitEnd(*audio, voice));
    // An ended voice reports 0, not the length of its clip.
    EXPECT_EQ(audio->Position(voice), 0);
  }
  const Output out = ReadOutput(file);
  EXPECT_GT(out.samples, 0u);
  // 1000 is about 3% of the 16-bit full scale of 32767: well above silence, yet it does not depend
  // on how loud the clip is.
  EXPECT_GT(out.peak, 1000) << "the clip was not mixed into the output";
}

TEST_F(SdlAudio, AMutedVoicePlaysOnSilentlyAndUnmutingIsHeard) {
  struct Case {
    bool unmuteMidway;
    bool heard;
  };
  // Both cases write to the same path. The silent one goes first, so nothing it wrote could lend
  // the second case its peak.
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.unmuteMidway ? "unmuted midway" : "muted throughout");
    const std::string file = DiskFile();
    {
      AudioEnv env("disk", file);
      auto audio = SdlMixerAudioBackend::Open();
      ASSERT_TRUE(audio);
      const rt::VoiceId music = audio->Start(Request(Clip("Audios/Musics/bgm"), true, true));
      SDL_Delay(30);
      EXPECT_TRUE(audio->IsPlaying(music)) << "muting must not stop the voice";
      EXPECT_GT(audio->Position(music), 0) << "a muted voice advances";
      if (c.unmuteMidway) audio->SetMuted(music, false);
      SDL_Delay(30);
      EXPECT_TRUE(audio->IsPlaying(music));
    }
    const Output out = ReadOutput(file);
    // Without this, a driver that wrote nothing would pass the muted case, since an empty file has
    // a peak of 0 too.
    EXPECT_GT(out.samples, 0u);
    if (c.heard) {
      EXPECT_GT(out.peak, 1000);
    } else {
      EXPECT_EQ(out.peak, 0);
    }
  }
}

TEST_F(SdlAudio, MusicKeepsItsChannelWhileOneShotsCrowdTheRest) {
  AudioEnv env("dummy");
  auto audio = SdlMixerAudioBackend::Open();
  ASSERT_TRUE(audio);
  const rt::VoiceId music = audio->Start(Request(Clip("Audios/Musics/bgm"), true));
  const int musicChannel = audio->ChannelOf(music);
  ASSERT_GE(musicChannel, 0);
  EXPECT_LT(musicChannel, SdlMixerAudioBackend::kLoopChannels);

  const rt::AudioClip fail = Clip("Audios/Sounds/fail");  // 1.1 s: all still play at the end
  std::vector<rt::VoiceId> shots;
  // Channels below kLoopChannels are for loops, and one-shots share the rest.
  const int oneShotChannels = SdlMixerAudioBackend::kChannels - SdlMixerAudioBackend::kLoopChannels;
  // Three more than there are channels, so the last three starts find each one taken and must
  // displace an older one-shot. Every start is checked at once, before a later one can take its
  // channel.
  for (int i = 0; i < oneShotChannels + 3; ++i) {
    shots.push_back(audio->Start(Request(fail)));
    ASSERT_TRUE(audio->IsPlaying(shots.back())) << "one-shot " << i << " did not start";
    EXPECT_GE(audio->ChannelOf(shots.back()), SdlMixerAudioBackend::kLoopChannels);
  }
  EXPECT_TRUE(audio->IsPlaying(music));
  EXPECT_EQ(audio->ChannelOf(music), musicChannel);
  // The three oldest one-shots gave their channels to the newest.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(audio->IsPlaying(shots[static_cast<size_t>(i)])) << i;
  // The oldest survivor: with exactly three displaced in order of age, shots[3] is the first to
  // keep its channel.
  EXPECT_TRUE(audio->IsPlaying(shots[3]));
  // Every one-shot channel is busy, plus the music.
  EXPECT_EQ(audio->PlayingCount(), static_cast<size_t>(oneShotChannels + 1));

  // A second loop gets a channel of its own too.
  const rt::VoiceId other = audio->Start(Request(Clip("Audios/Sounds/jump"), true));
  EXPECT_LT(audio->ChannelOf(other), SdlMixerAudioBackend::kLoopChannels);
  EXPECT_NE(audio->ChannelOf(other), musicChannel);
  EXPECT_TRUE(audio->IsPlaying(music));
}

TEST_F(SdlAudio, PausingHoldsPositionAndKeepsOneShotsFromEnding) {
  // The disk driver runs faster than real time here: the one-shots would end within the
  // pause if the mixer did not hold them.
  AudioEnv env("disk", DiskFile());
  auto audio = SdlMixerAudioBackend::Open();
  ASSERT_TRUE(audio);
  const rt::VoiceId music = audio->Start(Request(Clip("Audios/Musics/bgm"), true));
  const rt::VoiceId shot = audio->Start(Request(Clip("Audios/Sounds/success")));
  SDL_Delay(20);
  audio->PauseAll();
  // Read after PauseAll, so it can be compared for exact equality once the wait is over.
  const double held = audio->Position(music);
  EXPECT_GT(held, 0);
  const rt::VoiceId startedWhilePaused = audio->Start(Request(Clip("Audios/Sounds/gold")));
  // At about six times real time, this wait would mix some 1.8 s of sound if the pause did not
  // hold.
  SDL_Delay(300);
  EXPECT_EQ(audio->Position(music), held);
  EXPECT_EQ(audio->Position(startedWhilePaused), 0);
  EXPECT_TRUE(audio->IsPlaying(shot));
  EXPECT_TRUE(audio->IsPlaying(startedWhilePaused));

  // Taken before ResumeAll, while `since` is measured after the position is read, so the span
  // covers all the time the music could have run, however long the sleep takes. With held at 0.020
  // and since at 0.021 the limit is 0.041; counting the 300 ms pause would give over 0.32.
  const auto resumed = std::chrono::steady_clock::now();
  audio->ResumeAll();
  SDL_Delay(20);
  const double position = audio->Position(music);
  const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - resumed).count();
  EXPECT_GT(position, held);
  EXPECT_LE(position, held + since) << "paused time was counted";
  EXPECT_TRUE(WaitEnd(*audio, shot));
  EXPECT_TRUE(WaitEnd(*audio, startedWhilePaused));
  EXPECT_TRUE(audio->IsPlaying(music));
}

TEST_F(SdlAudio, StoppedUnknownAndUnplayableVoicesAreHarmless) {
  AudioEnv env("dummy");
  auto audio = SdlMixerAudioBackend::Open();
  ASSERT_TRUE(audio);
  const rt::VoiceId music = audio->Start(Request(Clip("Audios/Musics/bgm"), true));
  audio->Stop(music);
  EXPECT_FALSE(audio->IsPlaying(music));
  // The stopped voice and two ids not taken from a Start call must all behave alike: calls on them
  // do nothing, and they report not playing at position 0.
  for (rt::VoiceId id : {music, rt::VoiceId{0}, rt::VoiceId{999}}) {
    audio->Stop(id);
    audio->SetMuted(id, true);
    EXPECT_FALSE(audio->IsPlaying(id));
    EXPECT_EQ(audio->Position(id), 0);
  }

  // A file whose header reads but whose samples the mixer cannot decode: said once, and
  // its voices end at once.
  const std::filesystem::path bad = m_tmp.Write("undecodable.wav", "not a wave at all");
  // The format details are given by hand, since this text has no wave header to read them from.
  // The clip therefore looks playable until the mixer loads it.
  const rt::AudioClip clip("Audios/Sounds/bad", bad, {rt::AudioFileFormat::Wav, 22050, 1, 1.0});
  rt::LogCapture log;
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(audio->IsPlaying(audio->Start(Request(clip))));
  // Two starts but one error: the failure is reported for the first and not repeated for the
  // second.
  EXPECT_EQ(log.ErrorCount(), 1);
}

TEST_F(SdlAudio, WithoutAWorkingDriverItPlaysSilentlyAndSaysSoOnce) {
  AudioEnv env("nosuchdriver");
  // Set up before Open, so that the line logged while opening is captured.
  rt::LogCapture log;
  auto audio = SdlMixerAudioBackend::Open();
  ASSERT_TRUE(audio);
  EXPECT_TRUE(audio->Silent());
  EXPECT_EQ(audio->Device().driver, "dummy");
  // An ASSERT, because the message of the next check indexes the first line.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Contains("playing silently")) << log.Lines()[0];
  EXPECT_TRUE(log.Contains("nosuchdriver")) << "the reason is in the line";
  EXPECT_EQ(log.ErrorCount(), 0);
  // Voices still keep time on the dummy driver.
  const rt::VoiceId voice = audio->Start(Request(Clip("Audios/Sounds/gold")));
  EXPECT_TRUE(audio->IsPlaying(voice));
  EXPECT_TRUE(WaitEnd(*audio, voice));
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(SdlAudio, OnlyOneMixerAtATime) {
  AudioEnv env("dummy");
  auto first = SdlMixerAudioBackend::Open();
  ASSERT_TRUE(first);
  rt::LogCapture log;
  // Refused with a logged error while `first` lives; the first backend is left as it was.
  EXPECT_FALSE(SdlMixerAudioBackend::Open());
  EXPECT_EQ(log.ErrorCount(), 1);
  first.reset();
  EXPECT_TRUE(SdlMixerAudioBackend::Open()) << "closing frees the mixer for the next";
}

}  // namespace

namespace {

// Voices asked for before the device opens wait, followed by the clock, and those still
// playing when it opens are heard: the music and a one-shot long enough to outlast the wait;
// a stopped voice and a one-shot that ended meanwhile are not started.
TEST_F(SdlAudio, VoicesAskedForBeforeTheDeviceOpensStartWhenItDoes) {
  const std::string file = DiskFile();
  {
    AudioEnv env("disk", file);
    auto audio = SdlMixerAudioBackend::OpenLater();
    ASSERT_TRUE(audio);
    EXPECT_FALSE(audio->DeviceOpen());
    // The claim on the mixer is made when the backend is created, not when its device opens.
    EXPECT_FALSE(SdlMixerAudioBackend::OpenLater()) << "the mixer is one per process";

    // Asked for muted and unmuted below while still waiting, so the later state, not the one in
    // the request, must reach the device.
    const rt::VoiceId music = audio->Start(Request(Clip("Audios/Musics/bgm"), true, true));
    const rt::VoiceId stopped = audio->Start(Request(Clip("Audios/Musics/bgm"), true));
    const rt::AudioClip gold = Clip("Audios/Sounds/gold");
    const rt::VoiceId ended = audio->Start(Request(gold));
    const rt::VoiceId fail = audio->Start(Request(Clip("Audios/Sounds/fail")));  // 1.1 s
    audio->Stop(stopped);
    audio->SetMuted(music, false);
    EXPECT_TRUE(audio->IsPlaying(music));
    EXPECT_FALSE(audio->IsPlaying(stopped));
    EXPECT_EQ(audio->ChannelOf(music), -1) << "no channel before the device opens";
    // The music, `ended` and `fail`; the stopped voice no longer counts.
    EXPECT_EQ(audio->PlayingCount(), 3u);

    // Length is in seconds and the delay in milliseconds. The extra 50 ms puts the wait past the
    // end of `gold`, and `fail` must be longer than the whole wait to be still playing.
    SDL_Delay(static_cast<Uint32>(gold.Length() * 1000) + 50);
    EXPECT_FALSE(audio->IsPlaying(ended)) << "a waiting one-shot ends when its clip would have";
    EXPECT_TRUE(audio->IsPlaying(fail));
    EXPECT_GT(audio->Position(fail), gold.Length());

    ASSERT_TRUE(audio->OpenDevice());
    EXPECT_TRUE(audio->DeviceOpen());
    EXPECT_TRUE(audio->OpenDevice()) << "a second call keeps the device";
    EXPECT_EQ(audio->Device().driver, "disk");
    const int musicChannel = audio->ChannelOf(music);
    EXPECT_GE(musicChannel, 0);
    EXPECT_LT(musicChannel, SdlMixerAudioBackend::kLoopChannels);
    EXPECT_GE(audio->ChannelOf(fail), SdlMixerAudioBackend::kLoopChannels);
    EXPECT_EQ(audio->ChannelOf(stopped), -1);
    EXPECT_EQ(audio->ChannelOf(ended), -1);
    // Only the music and `fail` were handed to the device.
    EXPECT_EQ(audio->PlayingCount(), 2u);
    // Gives the driver time to write some of the mix before the block closes the backend.
    SDL_Delay(30);
  }
  const Output out = ReadOutput(file);
  EXPECT_GT(out.peak, 1000) << "the music asked for before the device opened was not heard";
}

// The waiting backend is destroyed at the end of its own block, which must give up its claim on
// the mixer though no device was opened; otherwise Open would be refused.
TEST_F(SdlAudio, ABackendWhoseDeviceNeverOpenedLetsTheNextOneOpen) {
  AudioEnv env("dummy");
  { auto waiting = SdlMixerAudioBackend::OpenLater(); ASSERT_TRUE(waiting); }
  auto audio = SdlMixerAudioBackend::Open();
  ASSERT_TRUE(audio);
  EXPECT_TRUE(audio->DeviceOpen());
}

}  // namespace
