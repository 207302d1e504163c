#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "audio/SoundMusicPlayer.h"
#include "audio/VibrationController.h"
#include "core/GameData.h"
#include "rt/audio/Audio.h"
#include "rt/audio/Haptics.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"

using game::SoundMusicPlayer;
using game::VibrationController;
using rt::AudioEventKind;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// A runtime on the fixture sounds (tests/fixtures/screens/Audios: bgm 2 s, gold and jump
// 0.5 s), with the recording audio and haptics backends.
class SoundTest : public ::testing::Test {
 protected:
  SoundTest() : m_runtime(Options()) {}
  static rt::RuntimeOptions Options() {
    rt::RuntimeOptions o;
    o.assetsDir = SPLITSTRIDE_TEST_FIXTURES "/screens";
    o.adNetwork = false;
    return o;
  }

  SoundMusicPlayer& MakePlayer() {
    SoundMusicPlayer& player = m_runtime.GetScene().CreateObject("Audio").AddComponent<SoundMusicPlayer>();
    m_runtime.Step(kDt);
    return player;
  }
  // The audio sources on the player's object, in the order they were added.
  static std::vector<rt::AudioSource*> Sources(const rt::Component& c) {
    std::vector<rt::AudioSource*> sources;
    for (const auto& comp : c.GetGameObject().Components())
      if (auto* s = dynamic_cast<rt::AudioSource*>(comp.get())) sources.push_back(s);
    return sources;
  }
  // The player adds the sound source first, then the music source.
  static rt::AudioSource& SoundSource(const SoundMusicPlayer& p) { return *Sources(p).end()[-2]; }
  static rt::AudioSource& MusicSource(const SoundMusicPlayer& p) { return *Sources(p).back(); }

  rt::RecordingAudioBackend& Rec() { return *m_runtime.GetAudio().Recorder(); }
  rt::RecordingHapticsBackend& Haptic() { return *m_runtime.GetHaptics().Recorder(); }
  size_t HapticCount(rt::HapticsEventKind kind) {
    size_t n = 0;
    for (const auto& e : Haptic().Events()) n += e.kind == kind;
    return n;
  }

  rt::Runtime m_runtime;
};

TEST_F(SoundTest, ThePlayerAddsItsOwnSoundAndMusicSources) {
  // A source already on the object is not taken over: music and sounds get new ones.
  rt::GameObject& obj = m_runtime.GetScene().CreateObject("Audio");
  rt::AudioSource& existing = obj.AddComponent<rt::AudioSource>();
  SoundMusicPlayer& player = obj.AddComponent<SoundMusicPlayer>();
  ASSERT_EQ(Sources(player).size(), 3u);
  EXPECT_EQ(SoundMusicPlayer::Instance().Get(), &player);
  rt::AudioSource& sound = SoundSource(player);
  rt::AudioSource& music = MusicSource(player);
  EXPECT_NE(&sound, &existing);
  EXPECT_TRUE(music.Loop());
  EXPECT_TRUE(music.PlayOnEnable());
  EXPECT_FALSE(sound.Loop());
  EXPECT_FALSE(sound.PlayOnEnable());
  EXPECT_FALSE(sound.Mute());
  EXPECT_FALSE(music.Mute());
  EXPECT_EQ(player.muteMusic(), 0);
  EXPECT_EQ(player.muteSound(), 0);
}

TEST_F(SoundTest, MusicLoopsAndMutingItKeepsItsPlace) {
  SoundMusicPlayer& player = MakePlayer();
  player.PlayerMusic("bgm");
  rt::AudioSource& music = MusicSource(player);
  ASSERT_TRUE(music.IsPlayingClip());
  EXPECT_EQ(music.Clip().Path(), "Audios/Musics/bgm");
  EXPECT_EQ(Rec().AudibleCount(), 1u);

  m_runtime.Simulate(0.5f);
  player.SetMuteMusic(1);
  EXPECT_EQ(Rec().AudibleCount(), 0u);
  EXPECT_TRUE(music.IsPlayingClip());
  m_runtime.Simulate(0.5f);
  const double before = music.PlaybackPosition();
  player.SetMuteMusic(0);
  EXPECT_EQ(Rec().AudibleCount(), 1u);
  EXPECT_DOUBLE_EQ(music.PlaybackPosition(), before);  // heard where it is, not restarted
  EXPECT_GT(before, 0.9);
  EXPECT_EQ(Rec().Count(AudioEventKind::Play), 1u);

  m_runtime.Simulate(2.5f);  // past the clip's 2 s
  EXPECT_TRUE(music.IsPlayingClip());
}

TEST_F(SoundTest, MusicMutedAtLaunchStaysSilentUntilTheNextLaunch) {
  SoundMusicPlayer& player = MakePlayer();
  // As at a launch with music switched off: nothing is loaded or played.
  player.SetMuteMusic(1);
  player.SetMuteSound(0);
  player.PlayerMusic("bgm");
  EXPECT_FALSE(MusicSource(player).Clip());
  EXPECT_TRUE(Rec().Events().empty());

  // The music is asked for only at launch, so switching it on later finds no clip to play.
  m_runtime.Simulate(1.0f);
  player.SetMuteMusic(0);
  EXPECT_EQ(Rec().Count(AudioEventKind::Play), 0u);
  EXPECT_FALSE(MusicSource(player).Clip());
}

TEST_F(SoundTest, OnlyTheValueOneMutes) {
  struct Case {
    int value;
    size_t audible;
  };
  for (Case c : {Case{0, 1}, Case{1, 0}, Case{2, 1}, Case{-1, 1}}) {
    SoundMusicPlayer& player = MakePlayer();
    player.SetMuteMusic(c.value);
    player.SetMuteSound(c.value);
    EXPECT_EQ(player.muteMusic(), c.value);
    EXPECT_EQ(player.muteSound(), c.value);
    player.PlayerMusic("bgm");
    player.PlayerSound("gold");
    EXPECT_EQ(Rec().AudibleCount(), 2 * c.audible) << c.value;
    rt::Destroy(player.GetGameObject());
    m_runtime.Step(kDt);
  }
}

TEST_F(SoundTest, SoundsOverlapAndMutingThemSilencesThoseStillPlaying) {
  SoundMusicPlayer& player = MakePlayer();
  rt::AudioSource& sound = SoundSource(player);
  player.PlayerSound("gold");
  player.PlayerSound("jump");
  EXPECT_EQ(sound.OneShotsPlaying(), 2);
  EXPECT_FALSE(sound.Clip());  // one-shots leave the source's own clip alone
  EXPECT_EQ(Rec().AudibleCount(), 2u);

  player.SetMuteSound(1);
  EXPECT_EQ(Rec().AudibleCount(), 0u);
  const size_t events = Rec().Events().size();
  player.PlayerSound("gold");
  EXPECT_EQ(Rec().Events().size(), events);

  player.SetMuteSound(0);
  m_runtime.Simulate(0.6f);  // the first two are over
  player.PlayerSound("gold");
  EXPECT_EQ(Rec().AudibleCount(), 1u);
  EXPECT_EQ(Rec().Count(AudioEventKind::OneShot), 3u);
}

TEST_F(SoundTest, ClipsThatDoNotExistAreIgnoredQuietly) {
  SoundMusicPlayer& player = MakePlayer();
  rt::LogCapture log;
  player.PlayerMusic("nothing");
  player.PlayerSound("nothing");
  EXPECT_TRUE(Rec().Events().empty());
  EXPECT_FALSE(MusicSource(player).Clip());
  EXPECT_EQ(log.ErrorCount(), 0);
}

TEST_F(SoundTest, TheVibrationComponentImpactsOnlyWhenSwitchedOn) {
  // The saved vibration switch is not this component's gate.
  m_runtime.GetScene().CreateObject("Data").AddComponent<game::GameData>().SetMuteShake(1);
  VibrationController& vib = m_runtime.GetScene().CreateObject("Vibration").AddComponent<VibrationController>();
  EXPECT_EQ(VibrationController::instance().Get(), &vib);
  EXPECT_TRUE(m_runtime.GetHaptics().IsInitialised());
  EXPECT_FALSE(vib.vibrate());

  vib.Impact();
  EXPECT_TRUE(Haptic().Played().empty());

  vib.SetVibrate(true);
  vib.Impact();
  vib.Impact();
  EXPECT_EQ(Haptic().Played(),
            (std::deque<rt::HapticPattern>{rt::HapticPattern::LightImpact, rt::HapticPattern::LightImpact}));

  vib.SetVibrate(false);
  vib.Impact();
  EXPECT_EQ(Haptic().Played().size(), 2u);
}

TEST_F(SoundTest, TheLatestVibrationComponentIsTheInstanceAndRemovalReleasesHaptics) {
  rt::Scene& scene = m_runtime.GetScene();
  VibrationController& first = scene.CreateObject("First").AddComponent<VibrationController>();
  VibrationController& second = scene.CreateObject("Second").AddComponent<VibrationController>();
  EXPECT_EQ(VibrationController::instance().Get(), &second);
  EXPECT_EQ(HapticCount(rt::HapticsEventKind::Initialise), 1u);

  rt::Destroy(first.GetGameObject());
  m_runtime.Step(kDt);
  EXPECT_FALSE(m_runtime.GetHaptics().IsInitialised());
  EXPECT_EQ(HapticCount(rt::HapticsEventKind::Release), 1u);
  EXPECT_EQ(VibrationController::instance().Get(), &second);

  // The instance is not handed back to an older one; a removed one reads as none.
  rt::Destroy(second.GetGameObject());
  m_runtime.Step(kDt);
  EXPECT_FALSE(VibrationController::instance());

  // A play is felt whether haptics are initialised or not.
  VibrationController& third = scene.CreateObject("Third").AddComponent<VibrationController>();
  third.SetVibrate(true);
  third.Impact();
  EXPECT_EQ(Haptic().Played().size(), 1u);
}

}  // namespace
