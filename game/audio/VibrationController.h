#pragma once
// One light haptic impact on request, gated by the component's own switch only (not by the
// saved vibration switch). Brackets its life with the haptics start-up and release. The
// impact at the character's death does not go through here.

#include "rt/core/Component.h"
#include "rt/core/ComponentType.h"

namespace game {

class VibrationController : public rt::Component {
  RT_COMPONENT(VibrationController)

 public:
  /// "Impact" is an operation for controls and animation events.
  static void Describe(rt::TypeBuilder<VibrationController>& b);

  /// The most recently created controller; none once that one has been removed.
  static rt::Ref<VibrationController> instance() { return s_instance; }

  /// Becomes the instance, then initialises haptics.
  void Awake() override;
  /// Releases haptics; the instance is not reassigned.
  void OnDestroy() override;

  /// Plays one light impact when vibrate is on; otherwise nothing.
  void Impact();

  /// The switch of this component (a plain property, off until code turns it on).
  bool vibrate() const { return m_vibrate; }
  void SetVibrate(bool on) { m_vibrate = on; }

 private:
  static inline rt::Ref<VibrationController> s_instance;
  bool m_vibrate = false;
};

}  // namespace game
