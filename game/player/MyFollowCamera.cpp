/*
 * Holds the camera behind a target and aims it at a point above that target, once per frame in the
 * late update. Distance and height ease towards a set of working values, while the angles and the
 * sideways offset apply at once. Init fills the working values from the tunable fields and
 * VictoryTween slides them to the victory set, so the frame update needs no victory case of its
 * own. ClearTween does not bring the normal values back; that takes a call to Init.
 */
#include "player/MyFollowCamera.h"

#include "rt/core/Runtime.h"
#include "rt/core/Transform.h"

namespace game {

void MyFollowCamera::Describe(rt::TypeBuilder<MyFollowCamera>& b) {
  b.Field("wantedHeight", &MyFollowCamera::wantedHeight)
      .Field("wantedDistance", &MyFollowCamera::wantedDistance)
      .Field("wantedFocusAngle", &MyFollowCamera::wantedFocusAngle)
      .Field("wantedRotationAngleY", &MyFollowCamera::wantedRotationAngleY)
      .Field("wantedOffsetX", &MyFollowCamera::wantedOffsetX)
      .Field("victoryHeight", &MyFollowCamera::victoryHeight)
      .Field("victoryDistance", &MyFollowCamera::victoryDistance)
      .Field("victoryFocusAngle", &MyFollowCamera::victoryFocusAngle)
      .Field("victoryRotationAngleY", &MyFollowCamera::victoryRotationAngleY)
      .Field("victoryOffsetX", &MyFollowCamera::victoryOffsetX);
}

void MyFollowCamera::SetTarget(const rt::Ref<rt::GameObject>& targetObj, rt::Transform& controler) {
  if (!targetObj) return;
  _target = rt::RefOf(targetObj->GetTransform());
  _controler = rt::RefOf(controler);
  // Moves the camera within this call instead of waiting for LateUpdate; distance and height still
  // ease from their current values.
  UpdatePosition();
}

// Leaves the eased distance and height alone, so after a victory move those two glide back while
// angles and offset jump.
void MyFollowCamera::Init() {
  _wantedHeight = wantedHeight;
  _wantedDistance = wantedDistance;
  _wantedFocusAngle = wantedFocusAngle;
  _wantedRotationAngleY = wantedRotationAngleY;
  _wantedOffsetX = wantedOffsetX;
}

void MyFollowCamera::VictoryTween() {
  // A second call would leave the first sequence running where ClearTween cannot reach it.
  _camSequence.Kill();
  _camSequence = rt::Tweens::Sequence();
  // The getters and setters reach into this component: the sequence goes with its object.
  _camSequence.SetLink(*this);
  // Appended to an empty sequence, this tween starts at 0, beside the ones inserted there: the
  // whole move takes 1 second, with the distance arriving at 0.9.
  _camSequence.Append(rt::Tweens::To([this] { return _wantedHeight; }, [this](float v) { _wantedHeight = v; },
                                     victoryHeight, 1.0f));
  _camSequence.Insert(0, rt::Tweens::To([this] { return _wantedDistance; },
                                        [this](float v) { _wantedDistance = v; }, victoryDistance, 0.9f));
  _camSequence.Insert(0, rt::Tweens::To([this] { return _wantedFocusAngle; },
                                        [this](float v) { _wantedFocusAngle = v; }, victoryFocusAngle, 1.0f));
  _camSequence.Insert(0, rt::Tweens::To([this] { return _wantedRotationAngleY; },
                                        [this](float v) { _wantedRotationAngleY = v; }, victoryRotationAngleY,
                                        1.0f));
  _camSequence.Insert(0, rt::Tweens::To([this] { return _wantedOffsetX; },
                                        [this](float v) { _wantedOffsetX = v; }, victoryOffsetX, 1.0f));
  _camSequence.Play();
}

void MyFollowCamera::ClearTween() {
  // A finished sequence reads dead and ignores the kill; only the handle is cleared then.
  _camSequence.Kill(true);
  _camSequence = {};
}

void MyFollowCamera::UpdatePosition() {
  if (!_target || !_controler) return;
  // The share of the gap closed this frame: with a damping of 3 and a 0.02 s frame, k is 0.06, so
  // a distance of 5 heading for 10 becomes 5.3.
  const float k = _distanceDamping * rt::Time::DeltaTime();
  _curDistance = rt::Math::Lerp(_curDistance, _wantedDistance, k);
  _curHeight = rt::Math::Lerp(_curHeight, _wantedHeight, k);

  // The tilt turns about the controller's right, the turn about the world's vertical.
  const rt::Vector3 euler = _controler->Right() * _wantedFocusAngle + rt::Vector3(0, 1, 0) * _wantedRotationAngleY;
  const rt::Quaternion rotation = rt::Math::Euler(euler);
  const rt::Vector3 p = _target->Position();
  // The offset runs along the world's x axis, whichever way the controller faces.
  const rt::Vector3 lookAt(p.x + _wantedOffsetX, p.y + _curHeight, p.z);

  rt::Transform& self = GetTransform();
  // The position is set before LookAt, which aims from where the camera stands.
  self.SetPosition(lookAt - (rotation * _controler->Forward()) * _curDistance);
  self.LookAt(lookAt, {0, 1, 0});
}

void MyFollowCamera::LateUpdate() {
  if (_target) UpdatePosition();
}

}  // namespace game
