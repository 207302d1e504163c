#include "util/AnimationScript.h"

#include <algorithm>
#include <vector>

#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"
#include "rt/core/Transform.h"

namespace game {

// The shared motion of decorations that spin and bob alike and began in the same frame:
// the bobbing phase, this frame's turn and step, and the spin and drift summed since the
// start (the drift in the axes the members had then). It moves every frame, at the
// decoration step, even while all its members rest.
struct AnimationScript::Track final : rt::Decoration, std::enable_shared_from_this<Track> {
  Track(rt::Runtime& runtime, const AnimationScript& first)
      : runtime(runtime), start(runtime.FrameCount()), frame(runtime.FrameCount() - 1),
        rotating(first.isRotating), floating(first.isFloating), rotationAngle(first.rotationAngle),
        rotationSpeed(first.rotationSpeed), floatRate(first.floatRate), speed(first.floatSpeed),
        goingUp(first.goingUp), timer(first.floatTimer), speedBefore(speed), goingUpBefore(goingUp),
        timerBefore(timer) {
    All().push_back(this);
    runtime.GetDecorations().Add(*this, nullptr, nullptr);
  }
  ~Track() {
    runtime.GetDecorations().Remove(*this);
    std::erase(All(), this);
  }

  static std::vector<Track*>& All() {
    static std::vector<Track*> all;
    return all;
  }

  void Animate() override { Advance(); }

  // This frame's motion, once.
  void Advance() {
    if (frame != runtime.FrameCount()) Move();
  }
  void Move() {
    frame = runtime.FrameCount();
    const float dt = runtime.DeltaTime();
    turnedBefore = turned;
    driftBefore = drift;
    speedBefore = speed;
    goingUpBefore = goingUp;
    timerBefore = timer;
    if (rotating) {
      // The same turn as Rotate in its own space: one sin/cos pair for a single axis.
      const rt::Vector3 e = rotationAngle * rotationSpeed * dt;
      if (e.x == 0 && e.z == 0)
        delta = e.y == 0 ? glm::identity<rt::Quaternion>() : rt::Math::Yaw(e.y);
      else if (e.y == 0 && e.z == 0)
        delta = rt::Math::Pitch(e.x);
      else if (e.x == 0 && e.y == 0)
        delta = rt::Math::Roll(e.z);
      else
        delta = rt::Math::Euler(e);
      turned = glm::normalize(turned * delta);
    }
    if (floating) {
      timer += dt;
      step = speed;
      drift += turned * rt::Vector3(0, 0, speed);
      if (goingUp && timer >= floatRate) {
        goingUp = false;
        timer = 0;
        speed = -speed;
      } else if (!goingUp && timer >= floatRate) {
        goingUp = true;
        timer = 0;
      }
    }
  }

  rt::Runtime& runtime;
  const uint64_t start;  // the frame of its first motion
  uint64_t frame;        // the last frame moved
  // The configuration its members share.
  const bool rotating, floating;
  const rt::Vector3 rotationAngle;
  const float rotationSpeed, floatRate;
  // The bobbing phase after the last frame, and before it.
  float speed;
  bool goingUp;
  float timer;
  float speedBefore;
  bool goingUpBefore;
  float timerBefore;
  // The last frame's turn and step.
  rt::Quaternion delta{1, 0, 0, 0};
  float step = 0;
  // Spin and drift since the start, after the last frame and before it.
  rt::Quaternion turned{1, 0, 0, 0}, turnedBefore{1, 0, 0, 0};
  rt::Vector3 drift{0, 0, 0}, driftBefore{0, 0, 0};
};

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

void AnimationScript::OnEnable() {
  GetGameObject().GetScene().GetRuntime().GetDecorations().Add(*this, this, &GetTransform(), !m_alone);
}

void AnimationScript::OnDisable() {
  // Disabled, it does not move: it takes the pose of the last decoration step (it may have
  // rested) and leaves its track, which would run on without it.
  GetGameObject().GetScene().GetRuntime().GetDecorations().Remove(*this);
  if (m_track) CatchUp(*m_track, false);
  Leave();
}

void AnimationScript::OnDestroy() { Leave(); }

bool AnimationScript::SameAs(const Track& k, bool phase) const {
  if (!isAnimated || isScaling || isRotating != k.rotating || isFloating != k.floating ||
      rotationAngle != k.rotationAngle || rotationSpeed != k.rotationSpeed || floatRate != k.floatRate)
    return false;
  if (!phase) return floatSpeed == k.speedBefore || floatSpeed == -k.speedBefore;
  const bool moved = k.frame == k.runtime.FrameCount();
  return floatSpeed == (moved ? k.speedBefore : k.speed) && goingUp == (moved ? k.goingUpBefore : k.goingUp) &&
         floatTimer == (moved ? k.timerBefore : k.timer);
}

bool AnimationScript::Join() {
  if (m_alone || !isAnimated || isScaling) return false;
  rt::Runtime& runtime = GetGameObject().GetScene().GetRuntime();
  const uint64_t now = runtime.FrameCount();
  for (Track* k : Track::All())
    if (&k->runtime == &runtime && k->start == now && SameAs(*k, true)) {
      m_track = k->shared_from_this();
      break;
    }
  if (!m_track) m_track = std::make_shared<Track>(runtime, *this);
  m_moved = now - 1;
  m_turnedAt = glm::identity<rt::Quaternion>();
  m_driftAt = {0, 0, 0};
  const rt::Transform* parent = GetTransform().Parent();
  m_invParentScale = parent ? 1.0f / glm::max(parent->LossyScale(), rt::Vector3(1e-12f)) : rt::Vector3(1);
  return true;
}

void AnimationScript::Leave() { m_track.reset(); }

void AnimationScript::CatchUp(const Track& k, bool before) {
  const uint64_t target = before ? k.frame - 1 : k.frame;
  if (m_moved >= target) return;
  // The spin and drift of the frames it missed, taken into its own axes as they were then.
  const rt::Quaternion& turned = before ? k.turnedBefore : k.turned;
  const rt::Vector3& drift = before ? k.driftBefore : k.drift;
  rt::Transform& t = GetTransform();
  const rt::Quaternion back = t.LocalRotation() * glm::conjugate(m_turnedAt);
  const rt::Vector3 p = t.LocalPosition() + m_invParentScale * (back * (drift - m_driftAt));
  t.SetLocalPose(p, back * turned, t.LocalScale());
  floatSpeed = before ? k.speedBefore : k.speed;
  goingUp = before ? k.goingUpBefore : k.goingUp;
  floatTimer = before ? k.timerBefore : k.timer;
  m_moved = target;
}

bool AnimationScript::Rest() {
  if (!m_track && !Join()) {
    m_alone = true;
    return false;
  }
  const Track& k = *m_track;
  const bool moved = k.frame == k.runtime.FrameCount();
  m_turnedAt = moved ? k.turnedBefore : k.turned;
  m_driftAt = moved ? k.driftBefore : k.drift;
  return true;
}

void AnimationScript::Wake() {
  if (!m_track) return;
  Track& k = *m_track;
  k.Advance();
  const bool same = SameAs(k, false);
  const float speed = floatSpeed;
  CatchUp(k, true);
  if (!same) {
    // Changed while it rested: from now on it goes its own way, as its fields say.
    floatSpeed = speed;
    m_alone = true;
    Leave();
    GetGameObject().GetScene().GetRuntime().GetDecorations().KeepAwake(*this);
    return;
  }
  const rt::Transform* parent = GetTransform().Parent();
  m_invParentScale = parent ? 1.0f / glm::max(parent->LossyScale(), rt::Vector3(1e-12f)) : rt::Vector3(1);
}

void AnimationScript::Animate() {
  if (!m_track && !Join()) {
    rt::Runtime& runtime = GetGameObject().GetScene().GetRuntime();
    if (!m_alone) {
      m_alone = true;
      runtime.GetDecorations().KeepAwake(*this);
    }
    StepAlone(runtime.DeltaTime());
    return;
  }
  Track& k = *m_track;
  k.Advance();
  if (m_moved + 1 != k.frame) CatchUp(k, true);
  // The track has moved this frame: its phase before it is what this one's fields hold.
  const bool same = isAnimated && !isScaling && isRotating == k.rotating && isFloating == k.floating &&
                    rotationAngle == k.rotationAngle && rotationSpeed == k.rotationSpeed &&
                    floatRate == k.floatRate && floatSpeed == k.speedBefore && goingUp == k.goingUpBefore &&
                    floatTimer == k.timerBefore;
  if (!same) {
    // Its fields were changed: it goes its own way from here, as they say.
    rt::Runtime& runtime = k.runtime;
    m_alone = true;
    Leave();
    runtime.GetDecorations().KeepAwake(*this);
    StepAlone(runtime.DeltaTime());
    return;
  }
  rt::Transform& t = GetTransform();
  rt::Quaternion q = t.LocalRotation();
  rt::Vector3 p = t.LocalPosition();
  if (k.rotating) {
    // A product of unit turns is off unit length by rounding only: one Newton step of
    // 1/sqrt brings it back.
    q = q * k.delta;
    q *= 1.5f - 0.5f * glm::dot(q, q);
  }
  if (k.floating) {
    // A step along its own forward (q · (0, 0, 1)), as Translate in its own space would take it.
    const rt::Vector3 forward(2 * (q.x * q.z + q.w * q.y), 2 * (q.y * q.z - q.w * q.x),
                              1 - 2 * (q.x * q.x + q.y * q.y));
    p += m_invParentScale * (forward * k.step);
  }
  t.SetLocalPositionAndUnitRotation(p, q);
  floatSpeed = k.speed;
  goingUp = k.goingUp;
  floatTimer = k.timer;
  m_moved = k.frame;
}

void AnimationScript::StepAlone(float dt) {
  if (!isAnimated) return;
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
