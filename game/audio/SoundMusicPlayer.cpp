#include "audio/SoundMusicPlayer.h"

#include "rt/core/GameObject.h"
#include "rt/data/Assets.h"

namespace game {
namespace {
constexpr std::string_view kMusicPath = "Audios/Musics/";
constexpr std::string_view kSoundPath = "Audios/Sounds/";
}  // namespace

void SoundMusicPlayer::Awake() {
  SingletonComponent::Awake();
  // Two new sources each time, never one already on the object: music and sounds must not
  // share a source, or a mute of one would silence the other.
  soundSource = rt::RefOf(GetGameObject().AddComponent<rt::AudioSource>());
  musicSource = rt::RefOf(GetGameObject().AddComponent<rt::AudioSource>());
  musicSource->SetPlayOnEnable(true);
  musicSource->SetLoop(true);
  // Misses are remembered as well: a sound that is not there costs nothing later either.
  rt::AudioClip::Load(PathOf(kMusicPath, kMusic));
  for (std::string_view sound : kSounds) rt::AudioClip::Load(PathOf(kSoundPath, sound));
}

const std::string& SoundMusicPlayer::PathOf(std::string_view folder, std::string_view name) {
  m_path.assign(folder);
  m_path += name;
  return m_path;
}

void SoundMusicPlayer::SetMuteMusic(int value) {
  _muteMusic = value;
  musicSource->SetMute(value == 1);
}

void SoundMusicPlayer::SetMuteSound(int value) {
  _muteSound = value;
  soundSource->SetMute(value == 1);
}

void SoundMusicPlayer::PlayerMusic(std::string_view audioName) {
  if (_muteMusic == 1) return;
  rt::AudioClip clip = rt::AudioClip::Load(PathOf(kMusicPath, audioName));
  if (!clip) return;
  musicSource->SetClip(clip);
  musicSource->Play();
}

void SoundMusicPlayer::PlayerSound(std::string_view audioName) {
  if (_muteSound == 1) return;
  rt::AudioClip clip = rt::AudioClip::Load(PathOf(kSoundPath, audioName));
  if (!clip) return;
  soundSource->PlayOneShot(clip);
}

}  // namespace game
