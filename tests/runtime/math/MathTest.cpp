/*
 * Checks the rotation, angle, interpolation and matrix helpers of Math against values worked out
 * by hand. Tables of cases feed the function under test, and the tolerant comparers at the top
 * judge vectors, rotations and angle triples, printing the values when they disagree. The first
 * test pins the signs of yaw, pitch and roll by where they send the axes. The Euler, stage and
 * look-rotation tests build on those signs, so a changed convention shows in several of them at
 * once. Tests share no state and can run in any order.
 */
#include "rt/math/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace rt {
namespace {

// Half of this is cos 30°: a length of 4 pitched by 30° covers 2·√3 along the ground and 2 in
// height.
constexpr float kSqrt3 = 1.7320508f;
// Both sin 45° and cos 45°.
constexpr float kHalfSqrt2 = 0.70710678f;

std::string Str(const Vector3& v) {
  std::ostringstream out;
  out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return out.str();
}

testing::AssertionResult Near(const Vector3& actual, const Vector3& expected, float tol = 1e-5f) {
  // The tolerance bounds the distance between the two points, not each component. A NaN makes the
  // comparison false and so fails.
  if (glm::length(actual - expected) <= tol) return testing::AssertionSuccess();
  return testing::AssertionFailure() << Str(actual) << " != " << Str(expected);
}

// Same rotation: q and −q are the same turn.
testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b) {
  // For unit quaternions this is the cosine of half the angle between the two turns, so the limit
  // below lets through about 0.16°. Without fabs, q against −q would give −1 and fail.
  const float dot = std::fabs(glm::dot(a, b));
  if (dot >= 1.0f - 1e-6f) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "|dot| = " << dot << ", images of +Z "
                                     << Str(a * Vector3(0, 0, 1)) << " vs "
                                     << Str(b * Vector3(0, 0, 1));
}

// Each angle equal modulo 360, so 359.9999 and 0 agree.
testing::AssertionResult AnglesNear(const Vector3& actual, const Vector3& expected,
                                    float tol = 1e-3f) {
  for (int i = 0; i < 3; ++i) {
    // fmod drops whole turns; the smaller of d and 360 − d is then the distance on the circle. For
    // 359.9999 against 0, d is 359.9999 and the distance 0.0001.
    const float d = std::fmod(std::fabs(actual[i] - expected[i]), 360.0f);
    if (std::fmin(d, 360.0f - d) > tol) {
      return testing::AssertionFailure() << Str(actual) << " != " << Str(expected);
    }
  }
  return testing::AssertionSuccess();
}

// Positive yaw takes +Z to +X, positive pitch takes +Z down to −Y, and positive roll takes +X up
// to +Y. Code that relies on these directions breaks if a sign here changes.
TEST(MathTest, RotationsMapAxesByTheCoordinateRules) {
  const Vector3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  struct Case {
    const char* name;
    Quaternion rotation;
    Vector3 in, out;
  };
  // The axis {0, 3, 0} must act like a unit axis. In the products, Yaw(90) * Pitch(90) first
  // pitches +Z to −Y, which the yaw leaves alone, while Pitch(90) * Yaw(90) first yaws it to +X,
  // which the pitch leaves alone.
  const Case cases[] = {
      {"yaw 90 forward", Math::Yaw(90), z, x},
      {"yaw 90 right", Math::Yaw(90), x, -z},
      {"yaw 90 up", Math::Yaw(90), y, y},
      {"yaw -90 forward", Math::Yaw(-90), z, -x},
      {"yaw 180 forward", Math::Yaw(180), z, -z},
      {"yaw 30 forward", Math::Yaw(30), z, {0.5f, 0, kSqrt3 / 2}},
      {"pitch 90 forward", Math::Pitch(90), z, -y},
      {"pitch 90 up", Math::Pitch(90), y, z},
      {"pitch -90 forward", Math::Pitch(-90), z, y},
      {"pitch 30 forward", Math::Pitch(30), z, {0, -0.5f, kSqrt3 / 2}},
      {"roll 90 right", Math::Roll(90), x, y},
      {"roll 90 up", Math::Roll(90), y, -x},
      {"axis +Y is yaw", Math::AngleAxis(90, {0, 3, 0}), z, x},
      {"axis -Y is negative yaw", Math::AngleAxis(90, {0, -1, 0}), z, -x},
      // The library's own constructor follows the same right-hand rule.
      {"glm yaw", glm::angleAxis(glm::radians(90.0f), y), z, x},
      {"glm pitch", glm::angleAxis(glm::radians(90.0f), x), z, -y},
      // Right-hand factor first.
      {"yaw*pitch: pitch first", Math::Yaw(90) * Math::Pitch(90), z, -y},
      {"pitch*yaw: yaw first", Math::Pitch(90) * Math::Yaw(90), z, x},
      {"yaw 90 then pitch 90 of right", Math::Pitch(90) * Math::Yaw(90), x, y},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Near(c.rotation * c.in, c.out));
  }
}

TEST(MathTest, ForwardRightUpAreImagesOfTheAxes) {
  const Quaternion q = Math::Yaw(90);
  EXPECT_TRUE(Near(Math::Forward(q), {1, 0, 0}));
  EXPECT_TRUE(Near(Math::Right(q), {0, 0, -1}));
  EXPECT_TRUE(Near(Math::Up(q), {0, 1, 0}));
  // Negative pitch raises the nose: forward gains height and up tips back towards −Z.
  const Quaternion p = Math::Pitch(-45);
  EXPECT_TRUE(Near(Math::Forward(p), {0, kHalfSqrt2, kHalfSqrt2}));
  EXPECT_TRUE(Near(Math::Up(p), {0, kHalfSqrt2, -kHalfSqrt2}));
}

TEST(MathTest, AngleAxisWithZeroAxisIsIdentity) {
  // A zero axis cannot be normalized, so the 45° must be ignored. A NaN result would fail here
  // too.
  EXPECT_TRUE(SameRotation(Math::AngleAxis(45, {0, 0, 0}), glm::identity<Quaternion>()));
}

// The first four rows turn about two or three axes, because a turn about a single axis cannot
// reveal the order.
TEST(MathTest, EulerAppliesRollThenPitchThenYaw) {
  struct Case {
    Vector3 euler, in, out;
  };
  // Images worked out by hand, one axis turn at a time from the right.
  const Case cases[] = {
      {{90, 90, 0}, {0, 0, 1}, {0, -1, 0}},  // pitch: +Z → −Y; yaw keeps −Y
      {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},   // roll: +X → +Y; yaw keeps +Y
      {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},   // roll: +X → +Y; pitch: +Y → +Z
      {{90, 90, 90}, {1, 0, 0}, {1, 0, 0}},  // roll, pitch: +X → +Z; yaw: +Z → +X
      {{-30, 0, 0}, {0, 0, 1}, {0, 0.5f, kSqrt3 / 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Str(c.euler));
    EXPECT_TRUE(Near(Math::Euler(c.euler) * c.in, c.out));
  }

  // These rows compare whole rotations with the product of single turns, including the pole at
  // pitch 90 and angles beyond one turn, and hold the vector overload to the three-float one.
  const Vector3 angles[] = {{10, 20, 30}, {-45, 170, 5}, {90, 45, 45}, {300, -720, 33}};
  for (const Vector3& e : angles) {
    SCOPED_TRACE(Str(e));
    EXPECT_TRUE(SameRotation(Math::Euler(e.x, e.y, e.z),
                             Math::Yaw(e.y) * Math::Pitch(e.x) * Math::Roll(e.z)));
    EXPECT_TRUE(SameRotation(Math::Euler(e), Math::Euler(e.x, e.y, e.z)));
  }
}

// Many triples name the same turn, so reading back picks one: x in 0..90 or 270..360, y and z in
// 0..360. A pitch of 120 therefore becomes 180 − 120 = 60 with yaw and roll 180. At the poles roll
// is folded into yaw: {90, 30, 40} gives y = 30 − 40 = −10, read as 350, and z = 0.
TEST(MathTest, ToEulerReadsBackCanonicalAngles) {
  struct Case {
    Vector3 in, out;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{10, 20, 30}, {10, 20, 30}},
      {{45, 180, 90}, {45, 180, 90}},
      {{-10, -20, -30}, {350, 340, 330}},
      {{370, 725, -390}, {10, 5, 330}},
      {{0, 0, 45}, {0, 0, 45}},     // pure roll
      {{0, 0, -90}, {0, 0, 270}},   // pure roll, negative
      {{0, 0, 400}, {0, 0, 40}},    // pure roll, past a turn
      {{0, 0, 180}, {0, 0, 180}},   // pure roll, half turn
      {{120, 0, 0}, {60, 180, 180}},  // pitch past 90 reads as the same turn with x in range
      {{89.5f, 10, 20}, {89.5f, 10, 20}},  // close to the pole, still split
      {{90, 30, 0}, {90, 30, 0}},
      {{90, 30, 40}, {90, 350, 0}},   // pole: only y − z is defined
      {{-90, 30, 40}, {270, 70, 0}},  // pole: only y + z is defined
      {{270, 0, 10}, {270, 10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Str(c.in));
    const Quaternion q = Math::Euler(c.in);
    const Vector3 back = Math::ToEuler(q);
    EXPECT_TRUE(AnglesNear(back, c.out));
    // Whatever triple was chosen, it must rebuild the same turn, also at the poles where yaw and
    // roll differ from the ones set.
    EXPECT_TRUE(SameRotation(Math::Euler(back), q));
    for (int i = 0; i < 3; ++i) {
      // AnglesNear would accept 360 in place of 0, so the half-open range is checked separately.
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
  }
}

TEST(MathTest, ToEulerPureRollIsExactlyZeroElsewhere) {
  // A set z = 90 must read back with x and y exactly 0, not 359.99999.
  for (float z : {90.0f, -90.0f, 180.0f, 725.0f}) {
    const Vector3 back = Math::ToEuler(Math::Roll(z));
    EXPECT_EQ(back.x, 0.0f) << z;
    EXPECT_EQ(back.y, 0.0f) << z;
    EXPECT_NEAR(back.z, Math::WrapAngle360(z), 1e-4f) << z;
  }
}

TEST(MathTest, ToEulerOfUnnormalizedQuaternion) {
  // Scaling a quaternion by 1.5 leaves its turn unchanged, but products of two components grow by
  // 2.25, so reading it as unit length would misjudge the pitch.
  const Quaternion q = Math::Euler(10, 20, 30) * 1.5f;
  EXPECT_TRUE(AnglesNear(Math::ToEuler(q), {10, 20, 30}));
}

TEST(MathTest, StageAdvanceFollowsHeadingPitchAndTurn) {
  // O = yaw(h)·pitch(p), A = O·yaw(t), d = A·(0,0,L).
  struct Case {
    float h, p, t, length;
    Vector3 d;
  };
  const Case cases[] = {
      {0, 0, 0, 4, {0, 0, 4}},
      {90, 0, 0, 4, {4, 0, 0}},
      {-90, 0, 0, 4, {-4, 0, 0}},
      {180, 0, 0, 4, {0, 0, -4}},
      {0, 30, 0, 4, {0, -2, 2 * kSqrt3}},                // pitched down
      {90, -30, 0, 4, {2 * kSqrt3, 2, 0}},               // pitched up, heading right
      {45, 30, 0, 4, {2.4494897f, -2, 2.4494897f}},      // 4·cos 30·sin 45 = √6
      {0, 0, 90, 1, {1, 0, 0}},                          // corner turn
      {90, 0, -3, 1, {0.99862953f, 0, 0.05233596f}},     // (cos 3°, 0, sin 3°)
      {0, 30, 90, 4, {4, 0, 0}},  // the turn acts before the pitch, about the piece's up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "h=" << c.h << " p=" << c.p << " t=" << c.t);
    const Quaternion o = Math::Yaw(c.h) * Math::Pitch(c.p);
    // The turn is the right-hand factor, so it acts in the piece's own frame. In the last row (0,
    // 0, 4) yaws to (4, 0, 0), which the pitch about X leaves alone; pitching first would give
    // (2·√3, −2, 0).
    const Quaternion a = o * Math::Yaw(c.t);
    EXPECT_TRUE(Near(a * Vector3(0, 0, c.length), c.d));
  }
}

TEST(MathTest, LookRotationPointsForwardAndKeepsUp) {
  struct Case {
    const char* name;
    Vector3 forward, up, right, upOut;
  };
  // Forward is met exactly, up only as closely as it allows: up (0, 1, 1) loses its part along
  // forward (0, 0, 1) and becomes (0, 1, 0). With forward along up, no right axis follows from the
  // two, so fixed answers are expected: Pitch(−90) for straight up, Pitch(90) for straight down,
  // Yaw(180) for backwards along up.
  const Case cases[] = {
      {"identity", {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}},
      {"long forward", {0, 0, 5}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}},
      {"to the right", {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 1, 0}},
      {"down at 45", {0, -1, 1}, {0, 1, 0}, {1, 0, 0}, {0, kHalfSqrt2, kHalfSqrt2}},
      {"up not perpendicular", {0, 0, 1}, {0, 1, 1}, {1, 0, 0}, {0, 1, 0}},
      {"rolled up", {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}},
      {"straight up", {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      {"straight down", {0, -2, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
      {"backwards along up", {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
      {"zero up", {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Quaternion q = Math::LookRotation(c.forward, c.up);
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
    EXPECT_TRUE(Near(Math::Forward(q), glm::normalize(c.forward)));
    EXPECT_TRUE(Near(Math::Right(q), c.right));
    EXPECT_TRUE(Near(Math::Up(q), c.upOut));
  }
  // Leaving up out gives an upright result, and a zero forward gives identity.
  EXPECT_TRUE(SameRotation(Math::LookRotation({1, 0, 0}), Math::Yaw(90)));
  EXPECT_TRUE(SameRotation(Math::LookRotation({0, 0, 0}), glm::identity<Quaternion>()));
}

TEST(MathTest, AngleAndSignedAngle) {
  EXPECT_NEAR(Math::Angle({1, 0, 0}, {0, 1, 0}), 90.0f, 1e-5f);
  EXPECT_NEAR(Math::Angle({1, 0, 0}, {3, 3, 0}), 45.0f, 1e-5f);
  EXPECT_NEAR(Math::Angle({1, 0, 0}, {-2, 0, 0}), 180.0f, 1e-5f);
  EXPECT_EQ(Math::Angle({0, 0, 0}, {1, 0, 0}), 0.0f);
  // The cosine here is 1 − 5e-7, only about eight float steps below 1, so acos of a
  // single-precision cosine would miss this tolerance.
  EXPECT_NEAR(Math::Angle({1, 0, 0}, {1, 1e-3f, 0}), 0.0572958f, 1e-6f);

  // A road normal tilted by pitch p, measured from up about +X, reads p back: a road
  // climbing ahead (normal leaning back, −Z) is negative, one dropping ahead positive.
  const Vector3 up{0, 1, 0}, axis{1, 0, 0};
  EXPECT_NEAR(Math::SignedAngle(up, {0, kSqrt3 / 2, -0.5f}, axis), -30.0f, 1e-4f);
  EXPECT_NEAR(Math::SignedAngle(up, {0, kSqrt3 / 2, 0.5f}, axis), 30.0f, 1e-4f);
  // Pitch(20) moves up to (0, cos 20°, sin 20°), which must read as +20 about +X.
  for (float p : {-60.0f, -15.0f, 0.0f, 20.0f, 89.0f}) {
    const Vector3 n = Math::Pitch(p) * up;
    EXPECT_NEAR(Math::SignedAngle(up, {0, n.y, n.z}, axis), p, 1e-4f) << p;
  }
  // Axis −X flips the sign; the size is the unsigned angle.
  EXPECT_NEAR(Math::SignedAngle(up, {0, kSqrt3 / 2, 0.5f}, -axis), -30.0f, 1e-4f);
}

TEST(MathTest, DeltaAngleTakesTheShortWay) {
  struct Case {
    float from, to, delta;
  };
  // Besides the sign at half a turn, the rows bound the leeway for noise: −180.0002 is kept as it
  // is, while 180.5 already wraps to −179.5.
  const Case cases[] = {
      {0, 90, 90},     {90, 0, -90},    {350, 10, 20},   {10, 350, -20},
      {90, -90, -180},  // exactly half a turn keeps the sign of to − from
      {-90, 90, 180},  {0, 180, 180},   {180, 0, -180},  {0, 181, -179},
      {0, -181, 179},  {359, 0, 1},     {720, 10, 10},   {0, 540, 180},
      {30, 30, 0},     {0, 360, 0},
      {90.0002f, -90, -180.0002f},  // a read-back start with float noise is still a half turn
      {269.9998f, 90, -179.9998f},  {0, 180.5f, -179.5f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Math::DeltaAngle(c.from, c.to), c.delta, 1e-4f) << c.from << " -> " << c.to;
  }
}

// Adding 360 to a tiny negative such as −1e-7 rounds to exactly 360 in a float, which lies outside
// the range; the result must be 0 instead.
TEST(MathTest, WrapAngle360StaysBelow360) {
  struct Case {
    float in, out;
  };
  const Case cases[] = {
      {0, 0},        {359.5f, 359.5f}, {360, 0},     {720, 0},        {-90, 270},
      {-360, 0},     {-720.5f, 359.5f}, {1e-7f, 1e-7f}, {-1e-7f, 0},  {-1e-30f, 0},
      {1090, 10},
  };
  for (const Case& c : cases) {
    const float r = Math::WrapAngle360(c.in);
    EXPECT_NEAR(r, c.out, 1e-4f) << c.in;
    EXPECT_GE(r, 0.0f) << c.in;
    EXPECT_LT(r, 360.0f) << c.in;
  }
  // −0 compares equal to 0, so only the sign bit can show it.
  EXPECT_FALSE(std::signbit(Math::WrapAngle360(-0.0f)));
}

TEST(MathTest, RepeatWrapsIntoOneLength) {
  EXPECT_FLOAT_EQ(Math::Repeat(5, 3), 2);
  // fmod alone would leave −1; a negative input has to come back into 0..length.
  EXPECT_FLOAT_EQ(Math::Repeat(-1, 3), 2);
  EXPECT_FLOAT_EQ(Math::Repeat(3, 3), 0);
  EXPECT_FLOAT_EQ(Math::Repeat(0.25f, 1), 0.25f);
}

// Values of t outside 0..1 stop at the ends: t = 2 on 0..10 gives 10, not 20.
TEST(MathTest, LerpClampsT) {
  struct Case {
    float a, b, t, out;
  };
  const Case cases[] = {
      {0, 10, -1, 0}, {0, 10, 0, 0}, {0, 10, 0.25f, 2.5f}, {0, 10, 1, 10}, {0, 10, 2, 10},
      {10, 0, 0.5f, 5},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(Math::Lerp(c.a, c.b, c.t), c.out) << c.t;
  EXPECT_TRUE(Near(Math::Lerp(Vector3(0, 0, 0), Vector3(2, 4, 6), 0.5f), {1, 2, 3}));
  EXPECT_TRUE(Near(Math::Lerp(Vector3(0, 0, 0), Vector3(2, 4, 6), 1.5f), {2, 4, 6}));
  EXPECT_TRUE(Near(Math::Lerp(Vector3(1, 1, 1), Vector3(2, 4, 6), -3), {1, 1, 1}));
  EXPECT_FLOAT_EQ(Math::Clamp01(-0.5f), 0);
  EXPECT_FLOAT_EQ(Math::Clamp01(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(Math::Clamp01(7), 1);
}

TEST(MathTest, TrsScalesThenRotatesThenTranslates) {
  // The uneven scale exposes the order: rotating before scaling would take (1, 0, 0) to (1, 2, 2)
  // instead of (1, 2, 1).
  const Matrix4 m = Math::TRS({1, 2, 3}, Math::Yaw(90), {2, 1, 1});
  // (1,0,0) → scaled (2,0,0) → yawed (0,0,−2) → moved (1,2,1).
  EXPECT_TRUE(Near(Vector3(m * Vector4(1, 0, 0, 1)), {1, 2, 1}));
  EXPECT_TRUE(Near(Vector3(m * Vector4(0, 0, 1, 1)), {2, 2, 3}));
  EXPECT_TRUE(Near(Vector3(m * Vector4(0, 0, 1, 0)), {1, 0, 0}));  // directions don't move
}

}  // namespace
}  // namespace rt
