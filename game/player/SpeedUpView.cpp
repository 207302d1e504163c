#include "player/SpeedUpView.h"

#include <cmath>

#include "player/MyFollowCamera.h"
#include "player/PlayerControl.h"
#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"
#include "rt/render/Render.h"

namespace game {

void SpeedUpView::Describe(rt::TypeBuilder<SpeedUpView>& b) {
  b.Field("widen", &SpeedUpView::widen).Field("easeIn", &SpeedUpView::easeIn).Field("easeOut", &SpeedUpView::easeOut);
}

rt::Camera* SpeedUpView::ViewCamera() const {
  auto follow = MyFollowCamera::Instance();
  return follow ? follow->GetComponent<rt::Camera>().Get() : nullptr;
}

void SpeedUpView::Start() {
  if (rt::Camera* camera = ViewCamera()) {
    m_baseFov = camera->fieldOfView;
    m_bHasBase = true;
  }
}

void SpeedUpView::LateUpdate() {
  rt::Camera* camera = ViewCamera();
  auto player = PlayerControl::Instance();
  if (!camera || !player) return;
  if (!m_bHasBase) Start();
  // Wide only while the burst drives a live run: a death or the end plant brings it back.
  const bool fast = player->IsSpeedUp() && player->IsRunning();
  const float target = fast ? widen : 0;
  const float seconds = fast ? easeIn : easeOut;
  // Closes the gap by the same share each second whatever the frame rate: 95 % in `seconds`.
  const float dt = rt::Time::DeltaTime();
  const float keep = seconds > 0 ? std::exp(-3.0f * dt / seconds) : 0;
  m_widening = target + (m_widening - target) * keep;
  if (std::fabs(m_widening - target) < 0.01f) m_widening = target;
  camera->fieldOfView = m_baseFov + m_widening;
}

}  // namespace game
