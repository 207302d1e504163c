#include "rt/math/Math.h"

#include <algorithm>
#include <cmath>

namespace rt::Math {
namespace {

// Below this |cos pitch| the read-back treats the rotation as a pole. Float quaternions
// carry about 1e-7 rad of noise: closer to the pole, splitting it into yaw and roll turns
// that noise into whole degrees, while folding the roll into the yaw costs at most this
// much (radians) of the rotation itself.
constexpr double kPoleCos = 5e-4;

// Half angle in double so that 90 and 180 land on their exact quaternions as far as
// float allows.
Quaternion AboutUnitAxis(float degrees, const Vector3& axis) {
  const double half = static_cast<double>(degrees) * std::numbers::pi / 360.0;
  const float s = static_cast<float>(std::sin(half));
  Quaternion q = glm::identity<Quaternion>();
  q.w = static_cast<float>(std::cos(half));
  q.x = axis.x * s;
  q.y = axis.y * s;
  q.z = axis.z * s;
  return q;
}

float ToDegrees(double radians) {
  return static_cast<float>(radians * 180.0 / std::numbers::pi);
}

}  // namespace

Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }

Quaternion Euler(float x, float y, float z) { return Yaw(y) * Pitch(x) * Roll(z); }

Vector3 ToEuler(const Quaternion& q) {
  // Entries of the rotation matrix of R = Ry·Rx·Rz, in double, scaled for a quaternion
  // that has drifted off unit length:
  //   m12 = −sin x,  m10 = cos x · sin z,  m11 = cos x · cos z,
  //   m02 = sin y · cos x,  m22 = cos y · cos x.
  const double w = q.w, x = q.x, y = q.y, z = q.z;
  const double s = 2.0 / (w * w + x * x + y * y + z * z);
  const double m00 = 1.0 - s * (y * y + z * z);
  const double m02 = s * (x * z + w * y);
  const double m10 = s * (x * y + w * z);
  const double m11 = 1.0 - s * (x * x + z * z);
  const double m12 = s * (y * z - w * x);
  const double m20 = s * (x * z - w * y);
  const double m22 = 1.0 - s * (x * x + y * y);

  const double pitch = std::asin(std::clamp(-m12, -1.0, 1.0));
  double yaw = 0.0;
  double roll = 0.0;
  if (std::hypot(m10, m11) < kPoleCos) {
    // At x = ±90 only y ∓ z is defined; with z = 0, m00 = cos y and m20 = −sin y.
    yaw = std::atan2(-m20, m00);
  } else {
    yaw = std::atan2(m02, m22);
    roll = std::atan2(m10, m11);
  }
  return {WrapAngle360(ToDegrees(pitch)), WrapAngle360(ToDegrees(yaw)),
          WrapAngle360(ToDegrees(roll))};
}

Quaternion Yaw(float degrees) { return AboutUnitAxis(degrees, {0, 1, 0}); }

Quaternion Pitch(float degrees) { return AboutUnitAxis(degrees, {1, 0, 0}); }

Quaternion Roll(float degrees) { return AboutUnitAxis(degrees, {0, 0, 1}); }

Quaternion AngleAxis(float degrees, const Vector3& axis) {
  const float length = glm::length(axis);
  if (length == 0.0f) return glm::identity<Quaternion>();
  return AboutUnitAxis(degrees, axis / length);
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
  const float forwardLength = glm::length(forward);
  if (forwardLength < 1e-6f) return glm::identity<Quaternion>();
  const Vector3 f = forward / forwardLength;

  const Vector3 r = glm::cross(up, f);
  const float rightLength = glm::length(r);
  if (rightLength <= 1e-5f * glm::length(up)) {
    // No plane to keep up in: take the shortest turn from +Z, which leaves +X as right
    // when looking straight up or down.
    const Vector3 axis = glm::cross(Vector3(0, 0, 1), f);
    const float sine = glm::length(axis);
    if (sine < 1e-6f) return f.z > 0 ? glm::identity<Quaternion>() : Yaw(180.0f);
    return AngleAxis(ToDegrees(std::atan2(sine, f.z)), axis);
  }
  const Vector3 right = r / rightLength;
  const glm::mat3 basis(right, glm::cross(f, right), f);
  return glm::normalize(glm::quat_cast(basis));
}

Vector3 Forward(const Quaternion& q) { return glm::normalize(q * Vector3(0, 0, 1)); }

Vector3 Right(const Quaternion& q) { return glm::normalize(q * Vector3(1, 0, 0)); }

Vector3 Up(const Quaternion& q) { return glm::normalize(q * Vector3(0, 1, 0)); }

float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Clamp01(t); }

float Angle(const Vector3& from, const Vector3& to) {
  // atan2 keeps small and near-180 angles exact where acos of the dot would not,
  // and atan2(0, 0) is 0, which covers zero vectors.
  return ToDegrees(std::atan2(glm::length(glm::cross(from, to)), glm::dot(from, to)));
}

float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
  const float angle = Angle(from, to);
  return glm::dot(axis, glm::cross(from, to)) < 0.0f ? -angle : angle;
}

float Repeat(float t, float length) { return t - std::floor(t / length) * length; }

float WrapAngle360(float degrees) {
  // fmod is exact; only the final += 360 can round, and only up to 360 itself.
  float r = std::fmod(degrees, 360.0f);
  if (r < 0.0f) r += 360.0f;
  if (r >= 360.0f) r = 0.0f;
  return r + 0.0f;  // −0 reads as 0
}

float DeltaAngle(float from, float to) {
  // A start angle read back from a rotation carries float noise (90 reads 90.0002 when the
  // other angles are not 0): a half turn that noise pushes past 180 is still a half turn
  // and keeps the way the numbers go.
  constexpr float kHalfTurn = 180.0f + 1e-3f;
  float d = to - from;
  if (std::fabs(d) > kHalfTurn) {
    d = std::fmod(d, 360.0f);
    if (d > kHalfTurn) {
      d -= 360.0f;
    } else if (d < -kHalfTurn) {
      d += 360.0f;
    }
  }
  return d + 0.0f;  // −0 reads as 0
}

bool Approximately(float a, float b, float eps) { return std::fabs(a - b) <= eps; }

Matrix4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
  Matrix4 m = glm::mat4_cast(rotation);
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = Vector4(position, 1.0f);
  return m;
}

}  // namespace rt::Math
