#pragma once
// The in-game HUD: the stage number, the progress bar over the stage's counted pieces, and
// the picture countdown before a revived run. The player controller drives the bar and
// the countdown; this only shows them.

#include <vector>

#include "core/SingletonComponent.h"
#include "rt/ui/Ui.h"

namespace game {

class GameUI : public SingletonComponent<GameUI> {
  RT_COMPONENT(GameUI)

 public:
  /// The configured fields below; messages "OnShowUI" and "ShowCountdown" (int).
  static void Describe(rt::TypeBuilder<GameUI>& b);

  /// Hides the countdown and shows the current stage number.
  void OnShowUI();
  /// Shows the countdown panel; the count is not used (for the scene; the game never calls it).
  void ShowCountdown(int nCount);
  /// Hides the countdown panel and every picture.
  void HideCountdown();
  /// Shows the panel and readies the pictures, none shown yet; false when there are none.
  bool CountdownStart();
  /// Hides the picture shown and shows the next one down; false once past picture 0.
  bool CountdownNext();
  /// Moves the bar to nPassBlock over the stage's counted pieces within fDuration seconds
  /// (0: at once). A stage without counted pieces shows an empty bar.
  void UpdateStageProgress(int nPassBlock, float fDuration);

  /// The stage number.
  rt::Ref<rt::TextLabel> txtLevel;
  /// Configured; nothing reads or writes it.
  rt::Ref<rt::TextLabel> txtCountdown;
  /// The countdown panel.
  rt::Ref<rt::GameObject> pnlCD;
  /// Passed share of the counted pieces, 0..1.
  rt::Ref<rt::Slider> progressSlider;
  /// Countdown pictures, shown from the last down to element 0 (the final one).
  std::vector<rt::Ref<rt::Image>> imgCountdown;

 private:
  // Picture shown now: the picture count right after CountdownStart, -1 after the last.
  int _countDown = 0;
};

}  // namespace game
