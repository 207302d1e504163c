/*
 * Keeps three toggles in step with the mute switches saved in GameData, where 1 means muted.
 * Opening the screen copies the saved values into the toggles; a change by the user goes the other
 * way through the OnToggle handlers. Music and sound are also passed on to SoundMusicPlayer, while
 * the shake switch is only saved.
 */
#include "screens/SetupUI.h"

#include "audio/SoundMusicPlayer.h"
#include "core/GameData.h"
#include "rt/core/GameObject.h"

namespace game {
namespace {
int SwitchOf(const rt::Toggle& toggle) { return toggle.IsOn() ? 1 : 0; }
}  // namespace

void SetupUI::Describe(rt::TypeBuilder<SetupUI>& b) {
  b.Field("setting", &SetupUI::setting)
      .Field("toggleMusic", &SetupUI::toggleMusic)
      .Field("toggleSound", &SetupUI::toggleSound)
      .Field("toggleShake", &SetupUI::toggleShake);
  b.Message("OnShowUI", &SetupUI::OnShowUI);
  b.Operation("OnClickSetup", &SetupUI::OnClickSetup)
      .Operation("OnToggleMusic", &SetupUI::OnToggleMusic)
      .Operation("OnToggleSound", &SetupUI::OnToggleSound)
      .Operation("OnToggleShake", &SetupUI::OnToggleShake);
}

void SetupUI::OnShowUI() {
  setting->SetActive(false);
  // A toggle that changes here raises its handler, which writes back the value just read.
  GameData& data = *GameData::Instance();
  // Only a saved 1 turns a toggle on; other values leave it off.
  toggleMusic->SetIsOn(data.muteMusic() == 1);
  toggleSound->SetIsOn(data.muteSound() == 1);
  toggleShake->SetIsOn(data.muteShake() == 1);
}

void SetupUI::OnClickSetup() { setting->SetActive(!setting->ActiveSelf()); }

void SetupUI::OnToggleMusic() {
  // Read once, so that the saved switch and the player get the same value.
  const int value = SwitchOf(*toggleMusic);
  GameData::Instance()->SetMuteMusic(value);
  SoundMusicPlayer::Instance()->SetMuteMusic(value);
}

void SetupUI::OnToggleSound() {
  const int value = SwitchOf(*toggleSound);
  GameData::Instance()->SetMuteSound(value);
  SoundMusicPlayer::Instance()->SetMuteSound(value);
}

void SetupUI::OnToggleShake() { GameData::Instance()->SetMuteShake(SwitchOf(*toggleShake)); }

}  // namespace game
