#pragma once
// The game's background music and its short sound effects, on two audio sources of its
// own, each with a mute switch. The switches are not saved here: the callers copy the saved
// ones in (start-up, settings).

#include <array>
#include <string>
#include <string_view>

#include "core/SingletonComponent.h"
#include "rt/audio/AudioSource.h"

namespace game {

class SoundMusicPlayer : public SingletonComponent<SoundMusicPlayer> {
  RT_COMPONENT(SoundMusicPlayer)

 public:
  /// The sounds the game plays, loaded with the music when the player is created, so that
  /// none is read from disk at its first play in the middle of a run.
  static constexpr std::array<std::string_view, 9> kSounds = {"start", "countdown", "jump", "gold", "pass1",
                                                              "pass2", "pass3", "success", "fail"};
  static constexpr std::string_view kMusic = "bgm";

  /// Registers the singleton, adds the sound source and the music source, and loads the
  /// game's clips.
  void Awake() override;

  /// 1 when music is muted; any other value lets it play. Writing mutes or unmutes the
  /// music source at once.
  int muteMusic() const { return _muteMusic; }
  void SetMuteMusic(int value);
  /// 1 when sound effects are muted; the same for the sound source.
  int muteSound() const { return _muteSound; }
  void SetMuteSound(int value);

  /// Starts "Audios/Musics/<audioName>" looping from its start, unless music is muted; a
  /// missing clip is ignored.
  void PlayerMusic(std::string_view audioName);
  /// Plays "Audios/Sounds/<audioName>" once over whatever plays, unless sounds are muted;
  /// a missing clip is ignored.
  void PlayerSound(std::string_view audioName);

 private:
  /// "<folder><name>" in a buffer kept for the next play.
  const std::string& PathOf(std::string_view folder, std::string_view name);

  rt::Ref<rt::AudioSource> musicSource;
  rt::Ref<rt::AudioSource> soundSource;
  int _muteSound = 0;
  int _muteMusic = 0;
  std::string m_path;
};

}  // namespace game
