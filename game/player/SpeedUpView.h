#pragma once
// The feel of a speed-up: while the character's burst lasts, the game camera's view widens
// a little and narrows back after it. Only the field of view changes; where the camera sits
// is the follow camera's alone.

#include "rt/core/Component.h"

namespace rt {
class Camera;
}

namespace game {

class SpeedUpView : public rt::Component {
  RT_COMPONENT(SpeedUpView)

 public:
  /// Configured fields: "widen", "easeIn", "easeOut".
  static void Describe(rt::TypeBuilder<SpeedUpView>& b);
  /// Takes the camera's field of view as the one to come back to.
  void Start() override;
  /// Eases the view towards wide while a live run's speed-up lasts, else back.
  void LateUpdate() override;

  /// Degrees the view widens by during a speed-up.
  float widen = 9;
  /// Seconds to most of the way (about 95 %) in, and back out.
  float easeIn = 0.3f;
  float easeOut = 0.8f;

  /// Degrees wider than the camera's own view now (0 when none).
  float Widening() const { return m_widening; }

 private:
  rt::Camera* ViewCamera() const;

  float m_baseFov = 60;
  float m_widening = 0;
  bool m_bHasBase = false;
};

}  // namespace game
