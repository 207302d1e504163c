// The camera maths of the 3D view, without GL: view matrix in the left-handed frame,
// projection, frustum test, fog range and viewport pixels.

#include <gtest/gtest.h>

#include <cmath>

#include "VectorMatchers.h"
#include "rt/math/Math.h"
#include "rt/window/SceneView.h"

using rt::Quaternion;
using rt::Vector3;
using rt::Vector4;
using rt::window::CameraView;
using rt::window::Frustum;

namespace {

const Quaternion kIdentity{1, 0, 0, 0};

struct ViewCase {
  const char* what;
  Vector3 cameraPos;
  Quaternion cameraRot;
  Vector3 world;
  Vector3 expected;  // x right, y up, z ahead of the camera
};

TEST(SceneView, ViewMatrixPutsPointsRightUpAndAheadOfTheCamera) {
  const float s30 = 0.5f, c30 = std::sqrt(3.0f) / 2;
  const ViewCase cases[] = {
      {"unturned at the origin", {0, 0, 0}, kIdentity, {1, 2, 5}, {1, 2, 5}},
      {"unturned, moved", {0, 4, -26}, kIdentity, {0, 4, -20}, {0, 0, 6}},
      {"yaw 90: forward is +X", {0, 0, 0}, rt::Math::Yaw(90), {5, 0, 0}, {0, 0, 5}},
      {"yaw 90: -Z is to the right", {0, 0, 0}, rt::Math::Yaw(90), {0, 0, -3}, {3, 0, 0}},
      {"pitch 30 looks down", {0, 0, 0}, rt::Math::Pitch(30), {0, -s30 * 10, c30 * 10}, {0, 0, 10}},
      {"pitch 30: world up leans back", {0, 0, 0}, rt::Math::Pitch(30), {0, 1, 0}, {0, c30, -s30}},
      {"yaw 180, moved: world -X is to the right", {2, 0, 0}, rt::Math::Yaw(180), {1, 0, -4}, {1, 0, 4}},
      {"behind stays behind", {0, 1, 0}, kIdentity, {0, 1, -7}, {0, 0, -7}},
  };
  for (const ViewCase& c : cases) {
    const rt::Matrix4 view = rt::window::ViewMatrix(c.cameraPos, c.cameraRot);
    const Vector3 got(view * Vector4(c.world, 1));
    EXPECT_THAT(got, NearTo(c.expected, 1e-4f)) << c.what;
  }
}

TEST(SceneView, ProjectionCentresWhatIsAheadAndMapsTheClipRange) {
  const float t30 = std::tan(30 * rt::Math::kDeg2Rad);
  const rt::Matrix4 p = rt::window::Perspective(60, 0.5f, 0.3f, 1000);
  const auto ndc = [&](Vector3 v) {
    const Vector4 c = p * Vector4(v, 1);
    return Vector3(c) / c.w;
  };
  EXPECT_NEAR(ndc({0, 0, 10}).x, 0, 1e-6);
  EXPECT_NEAR(ndc({0, 0, 10}).y, 0, 1e-6);
  EXPECT_NEAR(ndc({0, 0, 0.3f}).z, -1, 1e-4);
  EXPECT_NEAR(ndc({0, 0, 1000}).z, 1, 1e-4);
  EXPECT_GT(ndc({1, 0, 5}).x, 0);   // right is right
  EXPECT_GT(ndc({0, 1, 5}).y, 0);   // up is up
  EXPECT_NEAR(ndc({0, t30 * 5, 5}).y, 1, 1e-4);         // vertical field of view
  EXPECT_NEAR(ndc({t30 * 0.5f * 5, 0, 5}).x, 1, 1e-4);  // aspect narrows the width
  EXPECT_LT((p * Vector4(0, 0, -5, 1)).w, 0);           // behind the camera
}

TEST(SceneView, FrustumKeepsWhatMayShowAndDropsTheRest) {
  const CameraView view = CameraView::At({0, 0, 0}, kIdentity, 60, 1, 0.3f, 100);
  struct Case {
    const char* what;
    Vector3 centre;
    float radius;
    bool visible;
  } cases[] = {
      {"ahead", {0, 0, 10}, 0.5f, true},
      {"behind", {0, 0, -10}, 0.5f, false},
      {"around the camera", {0, 0, -0.2f}, 0.5f, true},
      {"far to the right", {20, 0, 10}, 1, false},
      {"touching the right edge", {6.2f, 0, 10}, 1, true},
      {"above", {0, 30, 10}, 1, false},
      {"beyond the far clip", {0, 0, 150}, 10, false},
      {"reaching into the far clip", {0, 0, 105}, 10, true},
  };
  for (const Case& c : cases) EXPECT_EQ(view.frustum.Intersects(c.centre, c.radius), c.visible) << c.what;

  // Turned, the same holds along its own forward.
  const CameraView turned = CameraView::At({5, 0, 0}, rt::Math::Yaw(90), 60, 1, 0.3f, 100);
  EXPECT_TRUE(turned.frustum.Intersects({15, 0, 0}, 0.5f));
  EXPECT_FALSE(turned.frustum.Intersects({0, 0, 0}, 0.5f));
  EXPECT_THAT(turned.forward, NearTo(Vector3(1, 0, 0), 1e-5f));
  EXPECT_THAT(turned.right, NearTo(Vector3(0, 0, -1), 1e-5f));
}

TEST(SceneView, FogEndsBeforeALongFarClipAndAtAShortOne) {
  const auto usual = rt::window::FogRange::For(0.3f, 1000);
  EXPECT_GT(usual.start, 20);
  EXPECT_LT(usual.start, usual.end);
  EXPECT_LE(usual.end, 150);
  const auto shortView = rt::window::FogRange::For(0.3f, 20);
  EXPECT_FLOAT_EQ(shortView.end, 20);
  EXPECT_LT(shortView.start, shortView.end);
}

TEST(SceneView, ViewportInPixelsIsRoundedAndClippedToTheWindow) {
  struct Case {
    Vector4 viewport;
    rt::window::PixelRect expected;
  } cases[] = {
      {{0, 0, 1, 1}, {0, 0, 540, 960}},
      {{0.5f, 0.25f, 0.5f, 0.5f}, {270, 240, 270, 480}},
      {{-0.5f, 0, 1, 1}, {0, 0, 270, 960}},
      {{0.9f, 0, 0.5f, 1}, {486, 0, 54, 960}},
      {{0, 0, 0, 1}, {0, 0, 0, 960}},
  };
  for (const Case& c : cases) {
    const auto r = rt::window::ViewportPixels(c.viewport, 540, 960);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
  }
  EXPECT_TRUE(rt::window::ViewportPixels({0, 0, 0, 1}, 540, 960).Empty());
}

}  // namespace

namespace {

using rt::window::ShadowView;

Vector3 LightClip(const ShadowView& s, const Vector3& world) {
  const Vector4 c = s.viewProjection * Vector4(world, 1.0f);
  return Vector3(c) / c.w;
}

// The sun's box sits ahead of the camera, around where the character runs, and holds the
// pieces near it; far pieces fall outside.
TEST(SceneView, TheShadowBoxIsCentredAheadOfTheCameraAndHoldsWhatIsNearIt) {
  const CameraView view = CameraView::At({0, 4, -26}, rt::Math::Pitch(20), 60, 0.5625f, 0.3f, 1000);
  const ShadowView s = ShadowView::For(view, {-0.35f, 0.8f, -0.6f}, 1024);
  const Vector3 focus = view.position + view.forward * ShadowView::kFocusDistance;
  const Vector3 c = LightClip(s, focus);
  EXPECT_NEAR(c.x, 0, 2 * s.texel / ShadowView::kHalfSize);
  EXPECT_NEAR(c.y, 0, 2 * s.texel / ShadowView::kHalfSize);
  EXPECT_NEAR(c.z, 0, 1e-4f);
  EXPECT_NEAR(s.texel, 2 * ShadowView::kHalfSize / 1024, 1e-6f);
  EXPECT_TRUE(s.frustum.Intersects(focus + Vector3(8, 0, 8), 0.1f));
  EXPECT_TRUE(s.frustum.Intersects(focus + s.toLight * 30.0f, 0.1f));  // high up, shading the focus
  EXPECT_FALSE(s.frustum.Intersects(focus + Vector3(0, 0, 60), 1));
  EXPECT_FALSE(s.frustum.Intersects(view.position - view.forward * 40.0f, 1));
  // Nearer the light is smaller depth: the lit face is what the map keeps.
  EXPECT_LT(LightClip(s, focus + s.toLight).z, c.z);
}

// Snapped to texels across the light, a point of the world keeps its place within a texel
// while the camera glides, so the shadows' edges do not crawl.
TEST(SceneView, TheShadowBoxMovesByWholeTexelsAsTheCameraGlides) {
  const Vector3 point{1.3f, 0.2f, 7.7f};
  float first[2] = {-1, -1};
  for (int i = 0; i < 40; ++i) {
    const Vector3 pos{0.013f * i, 4 + 0.007f * i, -26 + 0.37f * i};
    const CameraView view = CameraView::At(pos, rt::Math::Pitch(20), 60, 0.5625f, 0.3f, 1000);
    const ShadowView s = ShadowView::For(view, {-0.35f, 0.8f, -0.6f}, 1024);
    const Vector3 c = LightClip(s, point);
    const float axes[2] = {c.x, c.y};
    for (int a = 0; a < 2; ++a) {
      const float texels = (axes[a] + 1) * 512;
      const float fraction = texels - std::floor(texels);
      if (first[a] < 0) first[a] = fraction;
      // Within float error of the first frame's place in its texel.
      const float off = std::fabs(fraction - first[a]);
      EXPECT_LT(std::min(off, 1 - off), 0.02f) << "frame " << i << " axis " << a;
    }
  }
}

TEST(SceneView, ASunWithNoDirectionShinesStraightDown) {
  const CameraView view = CameraView::At({0, 4, -26}, kIdentity, 60, 1, 0.3f, 1000);
  const ShadowView s = ShadowView::For(view, {0, 0, 0}, 1024);
  EXPECT_EQ(s.toLight, Vector3(0, 1, 0));
  const Vector3 c = LightClip(s, s.centre + Vector3(3, 0, 2));
  EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
  EXPECT_NEAR(c.z, 0, 1e-4f);  // across the light: the same depth
}

TEST(SceneView, TheFogEndsWhereTheWorldSaysUnlessTheFarClipIsNearer) {
  struct Case {
    float farClip, fogEnd, end;
  };
  for (const Case& c : {Case{1000, 110, 110}, Case{1000, 200, 200}, Case{150, 200, 150}, Case{1000, 0, 110},
                        Case{1000, -5, 110}}) {
    const rt::window::FogRange fog = rt::window::FogRange::For(0.3f, c.farClip, c.fogEnd);
    EXPECT_FLOAT_EQ(fog.end, c.end) << c.fogEnd;
    EXPECT_FLOAT_EQ(fog.start, c.end * 0.3f) << c.fogEnd;
  }
}

}  // namespace

namespace {

// The sky fills only the rows that can see above the horizon.
TEST(SceneView, TheSkyRowsAreThoseAboveTheHorizon) {
  struct Case {
    const char* what;
    Quaternion rotation;
    float from;  // NDC y where the sky starts (1: none)
  };
  const float t30 = std::tan(30 * rt::Math::kDeg2Rad);
  const Case cases[] = {
      {"level: the upper half", kIdentity, 0},
      {"looking 10 down: above the middle", rt::Math::Pitch(10), std::tan(10 * rt::Math::kDeg2Rad) / t30},
      {"looking 20 up: from below the middle", rt::Math::Pitch(-20), -std::tan(20 * rt::Math::kDeg2Rad) / t30},
      {"looking 40 down: none", rt::Math::Pitch(40), 1},
      {"looking 50 up: all", rt::Math::Pitch(-50), -1},
      {"straight down: all, as it cannot tell", rt::Math::Pitch(90), -1},
  };
  for (const Case& c : cases) {
    // A square view, so that the vertical field of view is the horizontal one.
    const CameraView view = CameraView::At({0, 4, 0}, c.rotation, 60, 1, 0.3f, 1000);
    const rt::Vector2 rows = rt::window::SkyRows(view);
    EXPECT_NEAR(rows.x, std::clamp(c.from - 0.02f, -1.0f, 1.0f), 0.02f) << c.what;
    EXPECT_EQ(rows.y, 1) << c.what;
  }
  // Rolled, the horizon slants: the lower of its two ends counts.
  const CameraView rolled = CameraView::At({0, 4, 0}, rt::Math::Roll(20), 60, 1, 0.3f, 1000);
  EXPECT_LT(rt::window::SkyRows(rolled).x, -0.2f);
}

}  // namespace
