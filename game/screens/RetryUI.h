#pragma once
// The retry screen, opened after a death: the stage number and the retry button, or in
// revive mode the revive button at once and the retry button after a 3-second countdown.
// RETRY plays the same stage again from the start screen; REVIVE goes on from the last
// checkpoint after the HUD's countdown.

#include "rt/core/Component.h"
#include "rt/core/Routine.h"
#include "rt/ui/Ui.h"

namespace game {

class RetryUI : public rt::Component {
  RT_COMPONENT(RetryUI)

 public:
  /// The configured fields below; message "OnShowUI" (bool: revive mode); operations
  /// "OnClickReborn", "OnClickRetry".
  static void Describe(rt::TypeBuilder<RetryUI>& b);

  /// Shows the stage number and sets up the mode: revive (true) or retry (false).
  void OnShowUI(bool bReborn);
  /// Counts secs down on the label, one a second, then shows the retry button.
  rt::Routine DelayShowRetry(int secs);
  /// The revive button: the running screens first, then the stage rebuilt and the
  /// character back at its checkpoint.
  void OnClickReborn();
  /// The retry button: the same stage rebuilt from its start, then the start screen.
  void OnClickRetry();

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
