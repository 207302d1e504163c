#pragma once
// The retry screen, opened after a death: the stage number and the retry button, or in
// revive mode the revive button at once and the retry button after a 3-second countdown.
// This form sets the screen up when it opens; the buttons come with their own work.

#include "rt/Component.h"
#include "rt/Routine.h"
#include "rt/Ui.h"

namespace game {

class RetryUI : public rt::Behaviour {
  RT_COMPONENT(RetryUI)

 public:
  /// The configured fields below; message "OnShowUI" (bool: revive mode).
  static void Describe(rt::TypeBuilder<RetryUI>& b);

  /// Shows the stage number and sets up the mode: revive (true) or retry (false).
  void OnShowUI(bool bReborn);
  /// Counts secs down on the label, one a second, then shows the retry button.
  rt::Routine DelayShowRetry(int secs);

  /// The revive button.
  rt::Ref<rt::GameObject> btnReborn;
  /// The retry button.
  rt::Ref<rt::GameObject> btnRetry;
  /// Seconds left before the retry button shows (revive mode); shown by enabling the label.
  rt::Ref<rt::TextLabel> txtCountdown;
  /// The stage number.
  rt::Ref<rt::TextLabel> txtLevel;
};

}  // namespace game
