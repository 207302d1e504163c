/*
 * Ties haptics to one component's life: Awake starts them, OnDestroy releases them, and Impact
 * plays in between, silent until SetVibrate has turned the switch on.
 */
#include "audio/VibrationController.h"

#include "rt/audio/Haptics.h"
#include "rt/core/GameObject.h"

namespace game {

void VibrationController::Describe(rt::TypeBuilder<VibrationController>& b) {
  b.Operation("Impact", &VibrationController::Impact);
}

void VibrationController::Awake() {
  s_instance = rt::RefOf(*this);
  rt::Haptics::Initialise();
}

void VibrationController::OnDestroy() { rt::Haptics::Release(); }

void VibrationController::Impact() {
  if (m_vibrate) rt::Haptics::Play(rt::HapticPattern::LightImpact);
}

}  // namespace game
