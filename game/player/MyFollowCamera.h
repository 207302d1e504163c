#pragma once
// The camera that follows the character from behind and swings round to its front at a
// victory. The framing and the victory move are completed with the character.

#include "core/SingletonComponent.h"
#include "rt/Tween.h"

namespace game {

class MyFollowCamera : public SingletonComponent<MyFollowCamera> {
  RT_COMPONENT(MyFollowCamera)

 public:
  static void Describe(rt::TypeBuilder<MyFollowCamera>& b);

  /// Follows targetObj, oriented by controler's axes, and is placed at once; none: nothing.
  void SetTarget(const rt::Ref<rt::GameObject>& targetObj, rt::Transform& controler);
  /// Takes the configured framing as the working one.
  void Init();
  /// Ends a victory move, completing it first.
  void ClearTween();
  /// Starts the move to the character's front.
  void VictoryTween();
  /// Places and turns the camera.
  void UpdatePosition();
  void LateUpdate() override;

  /// The followed transform and the one whose axes orient the view.
  rt::Ref<rt::Transform> _target;
  rt::Ref<rt::Transform> _controler;
  /// Configured framing.
  float wantedHeight = 4;
  float wantedDistance = 20;
  float wantedFocusAngle = 0;
  float wantedRotationAngleY = 0;
  float wantedOffsetX = 0;

 private:
  float _wantedHeight = 4;
  float _wantedDistance = 20;
  float _wantedFocusAngle = 0;
  float _wantedRotationAngleY = 0;
  float _wantedOffsetX = 0;
  float _curHeight = 4;
  float _curDistance = 20;
  rt::Tween _camSequence;
};

}  // namespace game
