#pragma once
// The settings control: a button that opens and closes a panel with three toggles. A toggle
// that is on means the thing is switched off (muted); each change is saved at once, and the
// music and sound switches also take effect at once in the sound player.

#include "rt/core/Component.h"
#include "rt/ui/Ui.h"

namespace game {

class SetupUI : public rt::Component {
  RT_COMPONENT(SetupUI)

 public:
  /// The configured fields below; message "OnShowUI"; operations "OnClickSetup",
  /// "OnToggleMusic", "OnToggleSound", "OnToggleShake".
  static void Describe(rt::TypeBuilder<SetupUI>& b);

  /// Closes the panel and sets the toggles from the saved switches.
  void OnShowUI();
  /// Opens the panel when it is closed, closes it when it is open.
  void OnClickSetup();
  /// Saves the music switch and applies it.
  void OnToggleMusic();
  /// Saves the sound switch and applies it.
  void OnToggleSound();
  /// Saves the vibration switch (read at the next death).
  void OnToggleShake();

  /// The panel with the three toggles.
  rt::Ref<rt::GameObject> setting;
  /// On: music muted.
  rt::Ref<rt::Toggle> toggleMusic;
  /// On: sound effects muted.
  rt::Ref<rt::Toggle> toggleSound;
  /// On: no shake and no vibration at death.
  rt::Ref<rt::Toggle> toggleShake;
};

}  // namespace game
