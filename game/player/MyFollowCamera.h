#pragma once
// The game camera. After each frame it sits behind and above the character and looks at a
// point above it. Height and distance ease towards their working values; at a victory all
// five working values are tweened to a framing of the character's side and front.

#include "core/SingletonComponent.h"
#include "rt/motion/Tween.h"

namespace game {

/// Settings of a camera shake; no shake uses them.
struct ShakeInfo {
  unsigned shakeTime = 500;
  unsigned shakeAmount = 10;
  unsigned delayTime = 0;
  unsigned shakeSpeed = 10;
};

class MyFollowCamera : public SingletonComponent<MyFollowCamera> {
  RT_COMPONENT(MyFollowCamera)

 public:
  /// The ten framing fields below, by their own names.
  static void Describe(rt::TypeBuilder<MyFollowCamera>& b);

  /// Follows targetObj, with the view oriented by controler's axes, and is placed at once.
  /// None: nothing changes.
  void SetTarget(const rt::Ref<rt::GameObject>& targetObj, rt::Transform& controler);
  /// Takes the configured framing as the working one; the eased height and distance stay,
  /// so the camera travels back from wherever it is.
  void Init();
  /// Starts the move to the victory framing: 1 s, the distance in 0.9 s.
  void VictoryTween();
  /// Ends the victory move, jumping to its end values first. Nothing without one.
  void ClearTween();
  /// Eases height and distance by this frame's share, then places and turns the camera.
  void UpdatePosition();
  /// After each frame, while there is a target.
  void LateUpdate() override;

  // Working and eased values, for tests and the headless runner.
  float GetWantedHeight() const { return _wantedHeight; }
  float GetWantedDistance() const { return _wantedDistance; }
  float GetWantedFocusAngle() const { return _wantedFocusAngle; }
  float GetWantedRotationAngleY() const { return _wantedRotationAngleY; }
  float GetWantedOffsetX() const { return _wantedOffsetX; }
  float GetCurHeight() const { return _curHeight; }
  float GetCurDistance() const { return _curDistance; }

  /// The followed transform (the model holder).
  rt::Ref<rt::Transform> _target;
  /// The transform whose right and forward directions orient the view (the character's root).
  rt::Ref<rt::Transform> _controler;
  /// Height of the look-at point above the target.
  float wantedHeight = 3;
  /// Distance of the camera from the look-at point.
  float wantedDistance = 8;
  /// Downward tilt of the view, degrees.
  float wantedFocusAngle = 15;
  /// Turn of the view about the world's vertical, degrees.
  float wantedRotationAngleY = -10;
  /// Offset of the look-at point along the world x axis, whatever the heading.
  float wantedOffsetX = 1;
  /// The same five at a victory.
  float victoryHeight = 0;
  float victoryDistance = 5;
  float victoryFocusAngle = 32;
  float victoryRotationAngleY = -120;
  float victoryOffsetX = 0;

 private:
  // The framing in use. Not configured: until the first Init it is these defaults.
  float _wantedHeight = 3;
  float _wantedDistance = 8;
  float _wantedFocusAngle = 15;
  float _wantedRotationAngleY = -10;
  float _wantedOffsetX = 1;
  // Start far and low, so the first frames ease in.
  float _curHeight = 4;
  float _curDistance = 20;
  // Share of the remaining gap closed per second.
  float _distanceDamping = 5;
  rt::Sequence _camSequence;
};

}  // namespace game
