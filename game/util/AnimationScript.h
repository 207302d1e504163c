#pragma once
// Keeps a decorative object moving on its own: a spin, a bob back and forth along its own
// forward axis, and a pulse of its scale, in any combination. Configured in templates;
// nothing calls it. All its work is done each frame at the decoration step; the phases
// carry on across switch toggles.
//
// Decorations that spin and bob alike and began together (the gold of a road) share one
// track: its phase and per-frame turn are worked out once, and each awake member applies
// them in its own space. Out of every camera's reach a member rests, not visited at all,
// and takes the pose it would have had when a camera comes near. One that pulses, or whose
// fields are changed after it began, moves on its own every frame.

#include <cstdint>
#include <memory>

#include "rt/core/Component.h"
#include "rt/math/Math.h"
#include "rt/motion/Decorations.h"

namespace game {

class AnimationScript : public rt::Component, private rt::Decoration {
  RT_COMPONENT(AnimationScript)

 public:
  /// The configured fields below, by their own names.
  static void Describe(rt::TypeBuilder<AnimationScript>& b);

  /// Joins the decoration step (it moves from the frame of its start step on); leaves it.
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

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

 private:
  // What a shared track's member reads and writes at every frame, next to the fields it
  // checks (one or two cache lines for the whole of its step).
  bool goingUp = true;     // bobbing phase: only the end of a goingUp phase turns back
  float floatTimer = 0;    // seconds in the current bobbing phase
  rt::Vector3 m_invParentScale{1, 1, 1};  // a step in its own axes, in its parent's units
  uint64_t m_moved = 0;    // last frame whose motion its pose has
  struct Track;
  std::shared_ptr<Track> m_track;

 public:
  /// Scale approached while shrinking.
  rt::Vector3 startScale{0, 0, 0};
  /// Scale approached while growing.
  rt::Vector3 endScale{0, 0, 0};
  /// Share of the way to the target scale covered per second (clamped to all of it per frame).
  float scaleSpeed = 0;
  /// Length of one scale phase, in seconds.
  float scaleRate = 0;

 private:
  // Each frame: spin, then bob, then pulse, each when switched on.
  void Animate() override;
  bool Rest() override;
  void Wake() override;
  // One frame on its own, with the fields as they are.
  void StepAlone(float dt);
  bool Join();
  void Leave();
  // The configuration (and, with phase, the bobbing phase before this frame) is the track's.
  bool SameAs(const Track& k, bool phase) const;
  // Brings pose and phase from the last frame it moved up to the track's last frame (or
  // the one before it).
  void CatchUp(const Track& k, bool before);

  bool scalingUp = true;   // true while approaching endScale
  float scaleTimer = 0;    // seconds in the current scale phase

  bool m_alone = false;        // moves on its own for good
  // The track's spin and drift at m_moved, kept while it rests.
  rt::Quaternion m_turnedAt{1, 0, 0, 0};
  rt::Vector3 m_driftAt{0, 0, 0};
};

}  // namespace game
