#include "util/AnimationScript.h"

#include "rt/core/Runtime.h"
#include "rt/core/Transform.h"

namespace game {

void AnimationScript::Describe(rt::TypeBuilder<AnimationScript>& b) {
  b.Field("isAnimated", &AnimationScript::isAnimated)
      .Field("isRotating", &AnimationScript::isRotating)
      .Field("isFloating", &AnimationScript::isFloating)
      .Field("isScaling", &AnimationScript::isScaling)
      .Field("rotationAngle", &AnimationScript::rotationAngle)
      .Field("rotationSpeed", &AnimationScript::rotationSpeed)
      .Field("floatSpeed", &AnimationScript::floatSpeed)
      .Field("floatRate", &AnimationScript::floatRate)
      .Field("startScale", &AnimationScript::startScale)
      .Field("endScale", &AnimationScript::endScale)
      .Field("scaleSpeed", &AnimationScript::scaleSpeed)
      .Field("scaleRate", &AnimationScript::scaleRate);
}

void AnimationScript::Update() {
  if (!isAnimated) return;
  const float dt = rt::Time::DeltaTime();
  rt::Transform& t = GetTransform();

  if (isRotating) t.Rotate(rotationAngle * rotationSpeed * dt, rt::Space::Self);

  if (isFloating) {
    floatTimer += dt;
    // A step per frame, not per second, as configured content expects.
    t.Translate({0, 0, floatSpeed}, rt::Space::Self);
    // Only the end of a goingUp phase turns back: one phase out, then two each way, so
    // the swing is centred on the start.
    if (goingUp && floatTimer >= floatRate) {
      goingUp = false;
      floatTimer = 0;
      floatSpeed = -floatSpeed;
    } else if (!goingUp && floatTimer >= floatRate) {
      goingUp = true;
      floatTimer = 0;
    }
  }

  if (isScaling) {
    scaleTimer += dt;
    const rt::Vector3& target = scalingUp ? endScale : startScale;
    t.SetLocalScale(rt::Math::Lerp(t.LocalScale(), target, scaleSpeed * dt));
    if (scaleTimer >= scaleRate) {
      scaleTimer = 0;
      scalingUp = !scalingUp;
    }
  }
}

}  // namespace game
