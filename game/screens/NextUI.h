#pragma once
// The victory screen: the stage just won, the gold picked up in it, and the swinging arrow
// of the multiplier meter. This form fills the screen when it opens; the next-stage and
// bonus-video buttons come with their own work.

#include "rt/Component.h"
#include "rt/Ui.h"

namespace game {

class NextUI : public rt::Behaviour {
  RT_COMPONENT(NextUI)

 public:
  /// The configured fields below; message "OnShowUI".
  static void Describe(rt::TypeBuilder<NextUI>& b);

  /// Shows the bonus button, the stage number and the gold picked up, and starts the arrow.
  void OnShowUI();
  /// Swings the arrow from +90° to -90° and back about its local z, without end.
  void TweenRateArrow();

  /// The next-stage button.
  rt::Ref<rt::GameObject> btnNext;
  /// The bonus-video button; shown on every opening.
  rt::Ref<rt::GameObject> btnDouble;
  /// Gold picked up in the stage, as "× 23".
  rt::Ref<rt::TextLabel> txtBonus;
  /// The stage number.
  rt::Ref<rt::TextLabel> txtLevel;
  /// The meter's arrow; swings about its local z axis.
  rt::Ref<rt::UiTransform> rateArrow;
  /// Where the flying gold images start (world position).
  rt::Ref<rt::UiTransform> goldImage1;
  /// Where they end, on the gold counter (world position).
  rt::Ref<rt::UiTransform> goldEnd;

 private:
  // Extra gold waiting for a completed video; 0 when nothing is pending.
  int awardAdGold = 0;
};

}  // namespace game
