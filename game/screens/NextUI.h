#pragma once
// The victory screen: the stage just won, the gold picked up in it, and the swinging arrow
// of the multiplier meter. NEXT goes on to the next stage; the bonus button stops the arrow,
// reads a multiplier from where it stands and asks for a rewarded video, and a completed
// video sends a shower of gold images to the gold counter and pays the extra gold.

#include <string>

#include "rt/core/Component.h"
#include "rt/core/Routine.h"
#include "rt/ui/Ui.h"

namespace rt {
class Transform;
}

namespace game {

class NextUI : public rt::Component {
  RT_COMPONENT(NextUI)

 public:
  /// The configured fields below; message "OnShowUI"; operations "OnClickNext",
  /// "OnClickDouble".
  static void Describe(rt::TypeBuilder<NextUI>& b);

  /// Hiding the screen, however it happens, ends the arrow's swing, and pays at once the
  /// bonus of a gold shower it cut short.
  void OnDisable() override;

  /// Shows the bonus button, the stage number and the gold picked up, and starts the arrow.
  void OnShowUI();
  /// Swings the arrow from +90° to -90° and back about its local z, without end; a swing
  /// still running from an earlier opening is ended first.
  void TweenRateArrow();
  /// The multiplier (1 to 5) for the arrow's present angle.
  int CheckRate();
  /// The multiplier for an arrow angle z in degrees, in [0, 360) as the arrow reports it
  /// (or in (-180, 180]): seven equal sectors over the half turn, ×5 in the middle, ×1 only
  /// at ±90° and beyond.
  static int RateOfAngle(float z);

  /// The next-stage button: the stage after this one (after the last, stage 1), from the
  /// start screen.
  void OnClickNext();
  /// The bonus button: stops the arrow, fixes the extra gold and asks for a rewarded video
  /// behind the waiting panel.
  void OnClickDouble();
  /// The ad manager's result handler while this screen's request is out: shows the loaded
  /// video; on completion pays the extra gold once; on anything else pays nothing.
  void OnRewardAdCallBack(const std::string& callName, const std::string& message);
  /// Launches the twelve gold images towards the gold counter, then adds nGold to the
  /// saved gold. Owned by the screen: hiding it first ends the routine (the images already
  /// launched land all the same), and the gold is added then.
  rt::Routine ShowAddGold(int nGold);
  /// One gold image has landed: it goes.
  void OnCompleteAddGold(rt::Ref<rt::GameObject> gold);

  /// The extra gold waiting for a completed video; 0 when nothing is pending.
  int AwardAdGold() const { return awardAdGold; }

  /// The next-stage button.
  rt::Ref<rt::GameObject> btnNext;
  /// The bonus-video button; shown on every opening, hidden once the bonus is paid.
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
  // The arrow's transform: the key its tweens are made, paused and killed by.
  rt::Transform& Arrow() const;

  // Adds the gold of the shower under way to the saved gold, once, and shows the new total.
  void PayShowerGold();

  // Extra gold waiting for a completed video; 0 when nothing is pending.
  int awardAdGold = 0;
  // Gold of a completed video that its shower has not added yet.
  int m_nShowerGold = 0;
};

}  // namespace game
