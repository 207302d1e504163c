#pragma once
// Vectors, rotations and the angle helpers of the runtime.
//
// Frame: X right, Y up, Z forward (left-handed). Rotations are right-hand-rule
// quaternions applied as R·v; in a product the right-hand factor acts first.
//   yaw(θ)·(0,0,1)   = (sin θ, 0, cos θ)    positive yaw turns forward to the right
//   pitch(φ)·(0,0,1) = (0, −sin φ, cos φ)   positive pitch turns forward down
//   roll(ψ)·(1,0,0)  = (cos ψ, sin ψ, 0)
// Euler angles (x, y, z) in degrees mean R = yaw(y) · pitch(x) · roll(z):
// z about Z first, then x about X, then y about Y.

#include <algorithm>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <numbers>

namespace rt {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

/// RGBA colour, each channel in [0, 1]; white by default.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

namespace Math {

/// Degrees to radians factor.
inline constexpr float kDeg2Rad = std::numbers::pi_v<float> / 180.0f;
/// Radians to degrees factor.
inline constexpr float kRad2Deg = 180.0f / std::numbers::pi_v<float>;

/// Rotation from Euler angles in degrees: yaw(y) · pitch(x) · roll(z).
Quaternion Euler(const Vector3& degrees);
/// Rotation from Euler angles in degrees: yaw(y) · pitch(x) · roll(z).
Quaternion Euler(float x, float y, float z);
/// Euler angles in degrees of q, each in [0, 360), with the pitch taken in [−90, 90]
/// before wrapping. At the poles (pitch ±90) the roll reads 0 and the yaw carries the
/// whole turn about Y. A pure roll reads back (0, 0, z mod 360).
Vector3 ToEuler(const Quaternion& q);

/// Rotation about +Y; positive turns forward towards +X.
Quaternion Yaw(float degrees);
/// Rotation about +X; positive turns forward towards −Y.
Quaternion Pitch(float degrees);
/// Rotation about +Z; positive turns right towards +Y.
Quaternion Roll(float degrees);
/// Right-hand-rule rotation about an axis of any length; identity for a zero axis.
Quaternion AngleAxis(float degrees, const Vector3& axis);
/// Rotation whose forward is the normalized `forward` and whose up is as close to `up`
/// as possible. A zero forward gives the identity; a forward parallel to `up` gives the
/// shortest turn from +Z onto it (looking straight up, the up becomes −Z).
Quaternion LookRotation(const Vector3& forward, const Vector3& up = {0, 1, 0});

/// R·(0,0,1), unit length.
Vector3 Forward(const Quaternion& q);
/// R·(1,0,0), unit length.
Vector3 Right(const Quaternion& q);
/// R·(0,1,0), unit length.
Vector3 Up(const Quaternion& q);

/// a + (b − a)·t with t clamped to [0, 1].
float Lerp(float a, float b, float t);
/// a + (b − a)·t with t clamped to [0, 1].
Vector3 Lerp(const Vector3& a, const Vector3& b, float t);
/// t clamped to [0, 1].
inline float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }

/// Unsigned angle between two directions in degrees, in [0, 180]; 0 when either is zero.
float Angle(const Vector3& from, const Vector3& to);
/// Angle(from, to), negative when dot(axis, cross(from, to)) < 0. About +X, going from
/// +Y towards +Z is positive: the same sense as Pitch.
float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);

/// t − floor(t / length) · length.
float Repeat(float t, float length);
/// Degrees into [0, 360); never returns 360, and −0 reads as 0.
float WrapAngle360(float degrees);
/// Shortest turn from `from` to `to` in degrees, for the shortest-way rotation tweens:
/// d = to − from is wrapped by multiples of 360 only when |d| > 180, so the result lies in
/// [−180, 180]. A difference of exactly ±180 keeps the sign of the given numbers:
/// 90 → −90 gives −180 (passing through 0), −90 → 90 gives +180.
float DeltaAngle(float from, float to);
/// |a − b| <= eps.
bool Approximately(float a, float b, float eps = 1e-5f);

/// Matrix that scales, then rotates, then translates: T · R · S.
Matrix4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);

}  // namespace Math
}  // namespace rt
