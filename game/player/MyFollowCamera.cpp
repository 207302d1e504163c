#include "player/MyFollowCamera.h"

#include "rt/Transform.h"

namespace game {

void MyFollowCamera::Describe(rt::TypeBuilder<MyFollowCamera>& b) {
  b.Field("wantedHeight", &MyFollowCamera::wantedHeight)
      .Field("wantedDistance", &MyFollowCamera::wantedDistance)
      .Field("wantedFocusAngle", &MyFollowCamera::wantedFocusAngle)
      .Field("wantedRotationAngleY", &MyFollowCamera::wantedRotationAngleY)
      .Field("wantedOffsetX", &MyFollowCamera::wantedOffsetX);
}

void MyFollowCamera::SetTarget(const rt::Ref<rt::GameObject>& targetObj, rt::Transform& controler) {
  if (!targetObj) return;
  _target = rt::RefOf(targetObj->GetTransform());
  _controler = rt::RefOf(controler);
  UpdatePosition();
}

void MyFollowCamera::Init() {
  _wantedHeight = wantedHeight;
  _wantedDistance = wantedDistance;
  _wantedFocusAngle = wantedFocusAngle;
  _wantedRotationAngleY = wantedRotationAngleY;
  _wantedOffsetX = wantedOffsetX;
}

void MyFollowCamera::ClearTween() {
  if (!_camSequence) {
    _camSequence = {};
    return;
  }
  _camSequence.Kill(true);
  _camSequence = {};
}

void MyFollowCamera::VictoryTween() {}

void MyFollowCamera::UpdatePosition() {
  if (!_target || !_controler) return;
  // Behind and above the target along the controller's axes, looking at the target.
  rt::Vector3 target = _target->Position();
  rt::Vector3 back = -_controler->Forward();
  rt::Vector3 eye = target + back * _curDistance + rt::Vector3(0, _curHeight, 0) +
                    _controler->Right() * _wantedOffsetX;
  GetTransform().SetPosition(eye);
  GetTransform().LookAt(target);
}

void MyFollowCamera::LateUpdate() { UpdatePosition(); }

}  // namespace game
