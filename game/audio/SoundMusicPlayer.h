#pragma once
// The game's background music and its short sound effects, on two audio sources of its
// own, each with a mute switch. The switches are not saved here: the callers copy the saved
// ones in (start-up, settings).

#include <string>

#include "core/SingletonComponent.h"
#include "rt/audio/AudioSource.h"

namespace game {

class SoundMusicPlayer : public SingletonComponent<SoundMusicPlayer> {
  RT_COMPONENT(SoundMusicPlayer)

 public:
  /// Registers the singleton, then adds the sound source and the music source.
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
  void PlayerMusic(std::string audioName);
  /// Plays "Audios/Sounds/<audioName>" once over whatever plays, unless sounds are muted;
  /// a missing clip is ignored.
  void PlayerSound(std::string audioName);

 private:
  rt::Ref<rt::AudioSource> musicSource;
  rt::Ref<rt::AudioSource> soundSource;
  int _muteSound = 0;
  int _muteMusic = 0;
};

}  // namespace game
