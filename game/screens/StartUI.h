#pragma once
// The start screen: the stage about to be played, and the start button that switches to
// the running screens and sets the character off.

#include "rt/core/Component.h"
#include "rt/ui/Ui.h"

namespace game {

class StartUI : public rt::Component {
  RT_COMPONENT(StartUI)

 public:
  /// Fields "btnStart", "txtLevel"; message "OnShowUI"; operation "OnClickStart".
  static void Describe(rt::TypeBuilder<StartUI>& b);

  /// Shows the current stage number.
  void OnShowUI();
  /// The start button: running screens first, then the run starts.
  void OnClickStart();

  /// The start button (its click is bound in the scene; not read here).
  rt::Ref<rt::GameObject> btnStart;
  /// The stage number.
  rt::Ref<rt::TextLabel> txtLevel;
};

}  // namespace game
