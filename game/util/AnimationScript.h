#pragma once
// Keeps a decorative object moving on its own: a spin, a bob back and forth along its own
// forward axis, and a pulse of its scale, in any combination. Configured in templates;
// nothing calls it. All its work is in Update; the phases carry on across switch toggles.

#include "rt/core/Component.h"
#include "rt/math/Math.h"

namespace game {

class AnimationScript : public rt::Component {
  RT_COMPONENT(AnimationScript)

 public:
  /// The configured fields below, by their own names.
  static void Describe(rt::TypeBuilder<AnimationScript>& b);

  /// Every frame: spin, then bob, then pulse, each when switched on.
  void Update() override;

  /// Master switch; when false nothing moves.
  bool isAnimated = false;
  /// Spin on.
  bool isRotating = false;
  /// Bobbing on.
  bool isFloating = false;
  /// Scale pulse on.
  bool isScaling = false;
  /// Euler angles (degrees) turned per unit of rotationSpeed per second, about own axes.
  rt::Vector3 rotationAngle{0, 0, 0};
  /// Multiplier of rotationAngle.
  float rotationSpeed = 0;
  /// Distance along own forward (local z) per frame, not per second; flips sign as it bobs.
  float floatSpeed = 0;
  /// Length of one bobbing phase, in seconds.
  float floatRate = 0;
  /// Scale approached while shrinking.
  rt::Vector3 startScale{0, 0, 0};
  /// Scale approached while growing.
  rt::Vector3 endScale{0, 0, 0};
  /// Share of the way to the target scale covered per second (clamped to all of it per frame).
  float scaleSpeed = 0;
  /// Length of one scale phase, in seconds.
  float scaleRate = 0;

 private:
  bool goingUp = true;     // bobbing phase: only the end of a goingUp phase turns back
  float floatTimer = 0;    // seconds in the current bobbing phase
  bool scalingUp = true;   // true while approaching endScale
  float scaleTimer = 0;    // seconds in the current scale phase
};

}  // namespace game
