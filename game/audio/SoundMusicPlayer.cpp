#include "audio/SoundMusicPlayer.h"

#include "rt/core/GameObject.h"
#include "rt/data/Assets.h"

namespace game {
namespace {
constexpr const char* kMusicPath = "Audios/Musics/";
constexpr const char* kSoundPath = "Audios/Sounds/";
}  // namespace

void SoundMusicPlayer::Awake() {
  SingletonComponent::Awake();
  // Two new sources each time, never one already on the object: music and sounds must not
  // share a source, or a mute of one would silence the other.
  soundSource = rt::RefOf(GetGameObject().AddComponent<rt::AudioSource>());
  musicSource = rt::RefOf(GetGameObject().AddComponent<rt::AudioSource>());
  musicSource->SetPlayOnEnable(true);
  musicSource->SetLoop(true);
}

void SoundMusicPlayer::SetMuteMusic(int value) {
  _muteMusic = value;
  musicSource->SetMute(value == 1);
}

void SoundMusicPlayer::SetMuteSound(int value) {
  _muteSound = value;
  soundSource->SetMute(value == 1);
}

void SoundMusicPlayer::PlayerMusic(std::string audioName) {
  if (_muteMusic == 1) return;
  rt::AudioClip clip = rt::AudioClip::Load(kMusicPath + audioName);
  if (!clip) return;
  musicSource->SetClip(clip);
  musicSource->Play();
}

void SoundMusicPlayer::PlayerSound(std::string audioName) {
  if (_muteSound == 1) return;
  rt::AudioClip clip = rt::AudioClip::Load(kSoundPath + audioName);
  if (!clip) return;
  soundSource->PlayOneShot(clip);
}

}  // namespace game
