// The 3D view drawn into a hidden GL context: what lands where on the picture, how many
// draw calls it costs, the cameras' masks and viewports, changed meshes, trails, bursts,
// textures, and the shipped scene. Pictures are checked by colour, not pixel by pixel.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "GlTestContext.h"
#include "SceneTestScene.h"
#include "TempDir.h"
#include "rt/core/Log.h"
#include "rt/render/Particles.h"
#include "rt/render/Trail.h"
#include "rt/window/SceneDrawer.h"
#include "rt/window/SceneView.h"

using rt::Vector3;
using scenetest::AddBox;
using scenetest::AddCamera;

namespace {

constexpr int kW = 120;
constexpr int kH = 200;
constexpr float kDt = 1.0f / 60.0f;
const rt::Color kRed{1, 0, 0, 1};
const rt::Color kGreen{0, 1, 0, 1};
const rt::Color kBlue{0, 0, 1, 1};

using wintest::Rgb;

bool Reddish(Rgb c) { return c.r > 120 && c.g < 80 && c.b < 80; }
bool Greenish(Rgb c) { return c.g > 120 && c.r < 80 && c.b < 80; }
bool Bluish(Rgb c) { return c.b > 120 && c.r < 80 && c.g < 80; }
bool Black(Rgb c) { return c.r < 8 && c.g < 8 && c.b < 8; }

// A picture read back from the context: x from the left, y from the top.
class Picture {
 public:
  Picture(const wintest::GlTestContext& ctx) : m_w(ctx.Width()), m_h(ctx.Height()), m_px(ctx.ReadPixels()) {}
  Rgb At(int x, int y) const { return wintest::RgbAt(m_px, m_w, x, y); }
  // Pixels matching in [x0, x1) × [y0, y1).
  int Count(const std::function<bool(Rgb)>& match, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const {
    if (x1 < 0) x1 = m_w;
    if (y1 < 0) y1 = m_h;
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += match(At(x, y)) ? 1 : 0;
    return n;
  }

 private:
  int m_w, m_h;
  std::vector<uint8_t> m_px;
};

class SceneDrawerTest : public ::testing::TestWithParam<rt::window::GlApi> {
 protected:
  SceneDrawerTest() : m_ctx(kW, kH, GetParam()) {}

  // The window's frame: clear, then the scene drawer.
  void Draw(rt::Runtime& runtime, int width = kW, int height = kH) {
    if (!m_drawer) m_drawer = std::make_unique<rt::window::SceneDrawer>(runtime);
    glViewport(0, 0, width, height);
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m_stats.Reset();
    m_drawer->Draw(width, height, m_stats);
    EXPECT_EQ(rt::window::TakeGlErrors(), "");
  }

  wintest::GlTestContext m_ctx;
  rt::Runtime m_runtime;
  std::unique_ptr<rt::window::SceneDrawer> m_drawer;
  rt::window::FrameStats m_stats;
};

TEST_P(SceneDrawerTest, ABoxAheadShowsInTheMiddleInItsColourAndToTheRightWhenMovedRight) {
  WINTEST_NEED_GL(m_ctx);
  AddCamera(m_runtime, {0, 0, -5});
  rt::GameObject& ahead = AddBox(m_runtime, {0, 0, 0}, {1, 1, 1}, kRed);
  AddBox(m_runtime, {0, 0, -10}, {3, 3, 3}, kGreen);  // behind the camera
  Draw(m_runtime);
  Picture centred(m_ctx);
  EXPECT_TRUE(Reddish(centred.At(kW / 2, kH / 2)));
  EXPECT_TRUE(Black(centred.At(2, 2)));  // the camera's clear colour, not the window's
  EXPECT_EQ(centred.Count(Greenish), 0);
  EXPECT_EQ(m_stats.cameras, 1);
  EXPECT_EQ(m_stats.instances, 1);
  EXPECT_EQ(m_stats.culled, 1);
  EXPECT_EQ(m_stats.drawCalls, 1);
  EXPECT_EQ(m_stats.triangles, 12);

  ahead.GetTransform().SetPosition({1.2f, 0, 0});
  Draw(m_runtime);
  Picture right(m_ctx);
  EXPECT_GT(right.Count(Reddish, kW / 2, 0, kW, kH), 100);
  EXPECT_EQ(right.Count(Reddish, 0, 0, kW / 2, kH), 0);
}

TEST_P(SceneDrawerTest, AMaskedLayerIsLeftToTheCameraThatShowsItInsideItsViewport) {
  WINTEST_NEED_GL(m_ctx);
  const int ui = rt::Layers::NameToIndex("UI");
  AddCamera(m_runtime, {0, 0, -5}).cullingMask = ~rt::Layers::Mask("UI");
  AddBox(m_runtime, {0, 0, 0}, {1.5f, 1.5f, 1.5f}, kRed);
  AddBox(m_runtime, {0, 0, -3}, {0.5f, 0.5f, 0.5f}, kBlue).SetLayer(ui);  // in front, but masked out
  // The shop's preview: a camera elsewhere, drawn later into the top right quarter.
  rt::Camera& preview = AddCamera(m_runtime, {100, 0, -4}, {1, 0, 0, 0}, "Preview");
  preview.cullingMask = rt::Layers::Mask("UI");
  preview.depth = 1;
  preview.viewport = {0.5f, 0.5f, 0.5f, 0.5f};
  preview.clearColor = {0.25f, 0.25f, 0.25f, 1};
  AddBox(m_runtime, {100, 0, 0}, {1, 1, 1}, kBlue).SetLayer(ui);
  Draw(m_runtime);
  Picture pic(m_ctx);

  EXPECT_EQ(m_stats.cameras, 2);
  EXPECT_TRUE(Reddish(pic.At(kW / 2 - 4, kH / 2 + 4)));
  // The preview's quarter (top right from the bottom-left viewport) holds the blue box on grey.
  EXPECT_GT(pic.Count(Bluish, kW / 2, 0, kW, kH / 2), 50);
  EXPECT_EQ(pic.Count(Bluish, 0, 0, kW / 2, kH), 0);
  EXPECT_EQ(pic.Count(Bluish, kW / 2, kH / 2, kW, kH), 0);
  const Rgb corner = pic.At(kW - 2, 2);
  EXPECT_NEAR(corner.r, 64, 2);
  EXPECT_TRUE(Black(pic.At(2, 2)));
}

TEST_P(SceneDrawerTest, PiecesSharingAMeshCostOneDrawCall) {
  WINTEST_NEED_GL(m_ctx);
  AddCamera(m_runtime, {0, 0, -30});
  for (int i = 0; i < 60; ++i)
    AddBox(m_runtime, {(i % 6) * 2.0f - 5, (i / 6) * 1.5f - 7, 0}, {0.5f + 0.1f * (i % 5), 0.8f, 1}, kRed);
  Draw(m_runtime);
  EXPECT_EQ(m_stats.drawCalls, 1);
  EXPECT_EQ(m_stats.instances, 60);
  EXPECT_EQ(m_stats.triangles, 60 * 12);
  EXPECT_GT(Picture(m_ctx).Count(Reddish), 60 * 10);
}

TEST_P(SceneDrawerTest, AMeshChangedWithSetVerticesIsDrawnChanged) {
  WINTEST_NEED_GL(m_ctx);
  AddCamera(m_runtime, {0, 0, -5});
  rt::GameObject& piece = AddBox(m_runtime, {0, 0, 0}, {1, 1, 1}, kRed);
  const std::shared_ptr<rt::Mesh>& mesh = piece.GetComponent<rt::MeshFilter>()->MakeMeshUnique();
  Draw(m_runtime);
  EXPECT_TRUE(Reddish(Picture(m_ctx).At(kW / 2, kH / 2)));

  std::vector<Vector3> moved = mesh->Vertices();
  for (Vector3& v : moved) v.x += 1.2f;
  ASSERT_TRUE(mesh->SetVertices(moved));
  Draw(m_runtime);
  Picture pic(m_ctx);
  EXPECT_EQ(pic.Count(Reddish, 0, 0, kW / 2, kH), 0);
  EXPECT_GT(pic.Count(Reddish, kW / 2, 0, kW, kH), 100);
}

TEST_P(SceneDrawerTest, MeshesNoLongerDrawnLeaveTheGpu) {
  WINTEST_NEED_GL(m_ctx);
  AddCamera(m_runtime, {0, 0, -8});
  AddBox(m_runtime, {0, -2, 0}, {1, 1, 1}, kRed);
  std::vector<rt::GameObject*> bent;
  for (int i = 0; i < 4; ++i) {
    rt::GameObject& piece = AddBox(m_runtime, {i - 1.5f, 1, 0}, {0.5f, 0.5f, 0.5f}, kGreen);
    const std::shared_ptr<rt::Mesh>& own = piece.GetComponent<rt::MeshFilter>()->MakeMeshUnique();
    std::vector<Vector3> v = own->Vertices();
    v[0].y += 0.3f;  // bent: no longer a plain box
    own->SetVertices(v);
    bent.push_back(&piece);
  }
  Draw(m_runtime);
  EXPECT_EQ(m_stats.drawCalls, 5);
  EXPECT_EQ(m_drawer->GpuMeshCount(), 5u);
  for (rt::GameObject* piece : bent) rt::Destroy(*piece);
  m_runtime.Step(kDt);
  for (int i = 0; i < 61; ++i) Draw(m_runtime);
  EXPECT_EQ(m_drawer->GpuMeshCount(), 1u);
}

TEST_P(SceneDrawerTest, ATrailAndABurstPutPixelsOnScreen) {
  WINTEST_NEED_GL(m_ctx);
  AddCamera(m_runtime, {0, 0, -6});
  rt::GameObject& runner = m_runtime.GetScene().CreateObject("runner");
  rt::TrailRenderer& trail = runner.AddComponent<rt::TrailRenderer>();
  trail.width = 0.3f;
  trail.time = 1;
  trail.color = kGreen;
  for (int i = 0; i <= 20; ++i) {
    runner.GetTransform().SetPosition({-2 + 0.2f * i, 0, 0});
    m_runtime.Step(kDt);
  }
  Draw(m_runtime);
  EXPECT_EQ(m_stats.drawCalls, 1);
  EXPECT_GT(Picture(m_ctx).Count(Greenish), 200);

  runner.SetActive(false);
  rt::GameObject& sparkle = m_runtime.GetScene().CreateObject("sparkle");
  rt::ParticleBurst& burst = sparkle.AddComponent<rt::ParticleBurst>();
  burst.color = kBlue;
  burst.count = 8;
  burst.size = 0.4f;
  burst.loop = true;
  m_runtime.Step(kDt * 6);
  Draw(m_runtime);
  EXPECT_EQ(m_stats.particles, 8);
  EXPECT_EQ(m_stats.drawCalls, 1);
  Picture pic(m_ctx);
  EXPECT_GT(pic.Count([](Rgb c) { return c.b > 100 && c.r < c.b; }), 8 * 20);
  EXPECT_EQ(pic.Count(Greenish), 0);
}

TEST_P(SceneDrawerTest, ATextureTintsTheMeshAndAMissingOneIsToldOnceAndDrawnPlain) {
  WINTEST_NEED_GL(m_ctx);
  // A folder of its own: the GL and GLES cases run side by side under ctest -j.
  const testsupport::TempDir tmp{"scene-textures"};  // outlives the runtime
  const std::filesystem::path& dir = tmp.Path();
  std::filesystem::create_directories(dir / "Tex");
  SDL_Surface* blue = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ABGR8888);
  ASSERT_NE(blue, nullptr);
  SDL_FillRect(blue, nullptr, SDL_MapRGBA(blue->format, 0, 0, 255, 255));
  ASSERT_EQ(IMG_SavePNG(blue, (dir / "Tex/blue.png").c_str()), 0);
  SDL_FreeSurface(blue);

  rt::RuntimeOptions options;
  options.assetsDir = dir;
  rt::Runtime runtime(options);
  AddCamera(runtime, {0, 0, -5});
  AddBox(runtime, {-0.8f, 0, 0}, {1, 1, 1}, {1, 1, 1, 1}).GetComponent<rt::MeshRenderer>()->texture = "Tex/blue";
  AddBox(runtime, {0.8f, 0, 0}, {1, 1, 1}, kRed).GetComponent<rt::MeshRenderer>()->texture = "Tex/none";
  rt::LogCapture log;
  Draw(runtime);
  Draw(runtime);
  Picture pic(m_ctx);
  EXPECT_TRUE(Bluish(pic.At(kW / 2 - 20, kH / 2)));
  EXPECT_TRUE(Reddish(pic.At(kW / 2 + 20, kH / 2)));
  EXPECT_EQ(m_stats.drawCalls, 2);
  EXPECT_EQ(log.ErrorCount(), 1) << testing::PrintToString(log.Lines());
  EXPECT_TRUE(log.Contains("Tex/none"));
  m_drawer.reset();  // before its runtime goes
}

TEST_P(SceneDrawerTest, LeavesTheGlStateAsTheNextDrawerExpects) {
  WINTEST_NEED_GL(m_ctx);
  rt::Camera& camera = AddCamera(m_runtime, {0, 0, -5});
  camera.viewport = {0.25f, 0.25f, 0.5f, 0.5f};
  AddBox(m_runtime, {0, 0, 0}, {1, 1, 1}, {1, 0, 0, 0.5f});
  m_runtime.GetScene().CreateObject("sparkle").AddComponent<rt::ParticleBurst>().loop = true;
  Draw(m_runtime);
  wintest::ExpectFrameConvention(kW, kH);
  // Outside the camera's viewport the window's own clear colour is left alone.
  const Rgb outside = Picture(m_ctx).At(2, 2);
  EXPECT_EQ(outside.r, 255);
  EXPECT_EQ(outside.b, 255);
}

// The world's look: an Environment on its own object.
rt::Environment& AddEnvironment(rt::Runtime& runtime, int priority = 0) {
  rt::Environment& env = runtime.GetScene().CreateObject("World").AddComponent<rt::Environment>();
  env.priority = priority;
  return env;
}

// Where a world point lands on the picture (x from the left, y from the top).
struct Pixel {
  int x, y;
};
Pixel PixelOf(const rt::Camera& camera, const Vector3& world) {
  const rt::window::CameraView view = rt::window::CameraView::Of(camera, static_cast<float>(kW) / kH);
  const rt::Vector4 c = view.viewProjection * rt::Vector4(world, 1);
  return {static_cast<int>((c.x / c.w + 1) * 0.5f * kW), static_cast<int>((1 - (c.y / c.w + 1) * 0.5f) * kH)};
}

int Luma(Rgb c) { return (c.r * 299 + c.g * 587 + c.b * 114) / 1000; }
int Distance(Rgb c, const rt::Color& to) {
  return std::abs(c.r - static_cast<int>(to.r * 255)) + std::abs(c.g - static_cast<int>(to.g * 255)) +
         std::abs(c.b - static_cast<int>(to.b * 255));
}

TEST_P(SceneDrawerTest, TheSkyIsAGradientFromTheHorizonUpAndTheHorizonColourBelowIt) {
  WINTEST_NEED_GL(m_ctx);
  // Looking 30 degrees up: the top row is 60 degrees up, the bottom row on the horizon.
  rt::Camera& camera = AddCamera(m_runtime, {0, 0, 0}, rt::Math::Pitch(-30));
  camera.clearColor = kRed;  // not used under a sky
  rt::Environment& env = AddEnvironment(m_runtime);
  env.skyTop = {0.1f, 0.2f, 0.9f, 1};
  env.skyHorizon = {0.9f, 0.9f, 0.9f, 1};
  env.sunColor = {0, 0, 0, 1};  // no glow
  Draw(m_runtime);
  Picture up(m_ctx);
  const Rgb top = up.At(kW / 2, 1), low = up.At(kW / 2, kH * 3 / 4), bottom = up.At(kW / 2, kH - 2);
  EXPECT_LT(Distance(top, env.skyTop), Distance(top, env.skyHorizon));
  EXPECT_LT(Distance(bottom, env.skyHorizon), 30);
  // In between it goes smoothly from one to the other.
  EXPECT_GT(top.b - top.r, low.b - low.r);
  EXPECT_GT(low.b - low.r, bottom.b - bottom.r);
  EXPECT_EQ(m_stats.drawCalls, 1);  // one triangle for all of it

  // Looking down with no ground: below the horizon it stays the horizon's colour, and a
  // set fog colour takes the horizon's place there.
  camera.GetTransform().SetRotation(rt::Math::Pitch(60));
  env.fogColor = {0.7f, 0.6f, 0.5f, 1};
  Draw(m_runtime);
  Picture down(m_ctx);
  EXPECT_EQ(down.Count([&](Rgb c) { return Distance(c, env.fogColor) > 12; }), 0);
}

TEST_P(SceneDrawerTest, AGroundStyleDrawsTheGroundBelowTheHorizonAndNothingAboveIt) {
  WINTEST_NEED_GL(m_ctx);
  rt::Camera& camera = AddCamera(m_runtime, {0, 10, 0});
  camera.farClip = 1000;
  rt::Environment& env = AddEnvironment(m_runtime);
  env.skyTop = {0.2f, 0.4f, 0.9f, 1};
  env.skyHorizon = {0.8f, 0.9f, 1, 1};
  env.groundHeight = 0;
  env.fogEnd = 400;
  // Both colours reddish, so that any of the pattern shows as the ground.
  env.groundColor = {0.8f, 0.1f, 0.1f, 1};
  env.groundColor2 = {0.6f, 0.05f, 0.05f, 1};
  const auto ground = [](Rgb c) { return c.r > c.g + 60 && c.r > c.b + 60; };
  for (const char* style : {"water", "fields", "clouds", "none"}) {
    env.groundStyle = style;
    Draw(m_runtime);
    Picture pic(m_ctx);
    const bool none = std::string(style) == "none";
    // The lowest quarter is 15 to 30 degrees down: all ground, near enough to be clear of the haze.
    EXPECT_GT(pic.Count(ground, 0, kH * 3 / 4, kW, kH), none ? -1 : kW * kH / 4 * 9 / 10) << style;
    if (none) {
      EXPECT_EQ(pic.Count(ground), 0);
    }
    EXPECT_EQ(pic.Count(ground, 0, 0, kW, kH / 2 - 1), 0) << style;
  }
}

TEST_P(SceneDrawerTest, ACasterDarkensTheReceiverUnderItInTheSunAndOnlyThere) {
  WINTEST_NEED_GL(m_ctx);
  // A white floor seen from above and behind; the sun from the upper left, so a blue box
  // two units up throws its shadow about two units to the right of its foot.
  rt::Camera& camera = AddCamera(m_runtime, {0, 10, -6}, rt::Math::Pitch(59));
  rt::Environment& env = AddEnvironment(m_runtime);
  env.sunDirection = {-1, 1, 0};
  env.shadowStrength = 0.5f;
  const rt::Color white{0.9f, 0.9f, 0.9f, 1};
  AddBox(m_runtime, {0, 0, 0}, {12, 0.2f, 12}, white);
  Draw(m_runtime);
  Picture bare(m_ctx);
  rt::GameObject& caster = AddBox(m_runtime, {0, 2, 0}, {1, 1, 1}, kBlue);
  Draw(m_runtime);
  Picture shaded(m_ctx);
  const int calls = m_stats.drawCalls;

  const Pixel under = PixelOf(camera, {1.9f, 0.1f, 0});  // the shadow's middle
  const Pixel away = PixelOf(camera, {-2.5f, 0.1f, 0});  // lit floor on the other side
  EXPECT_LT(Luma(shaded.At(under.x, under.y)), Luma(bare.At(under.x, under.y)) - 40);
  EXPECT_NEAR(Luma(shaded.At(away.x, away.y)), Luma(bare.At(away.x, away.y)), 2);
  // Darkened floor: the shadow, about a unit and a half across, not the whole floor.
  int darkened = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const Rgb now = shaded.At(x, y), before = bare.At(x, y);
      if (!Bluish(now) && Luma(now) < Luma(before) - 25) ++darkened;
    }
  EXPECT_GT(darkened, 80);
  EXPECT_LT(darkened, kW * kH / 10);
  // Floor and box share the box's geometry: one call in the depth pass and one in the
  // view; looking this far down, the horizon is off the picture, so no sky.
  EXPECT_EQ(calls, 2);

  caster.GetComponent<rt::MeshRenderer>()->castShadows = false;
  Draw(m_runtime);
  Picture unshaded(m_ctx);
  EXPECT_NEAR(Luma(unshaded.At(under.x, under.y)), Luma(bare.At(under.x, under.y)), 2);

  // No shadows at strength 0, and no depth pass either.
  caster.GetComponent<rt::MeshRenderer>()->castShadows = true;
  env.shadowStrength = 0;
  Draw(m_runtime);
  EXPECT_NEAR(Luma(Picture(m_ctx).At(under.x, under.y)), Luma(bare.At(under.x, under.y)), 2);
  EXPECT_EQ(m_stats.drawCalls, 1);
}

TEST_P(SceneDrawerTest, TheEnvironmentOfHighestPriorityLightsAndHazesTheView) {
  WINTEST_NEED_GL(m_ctx);
  rt::Camera& camera = AddCamera(m_runtime, {0, 0, -5}, rt::Math::Pitch(-20));
  camera.farClip = 1000;
  rt::Environment& scene = AddEnvironment(m_runtime, 0);
  scene.skyTop = kRed;
  rt::Environment& theme = AddEnvironment(m_runtime, 1);
  theme.skyTop = kGreen;
  theme.skyHorizon = {0, 0.6f, 0, 1};
  theme.fogEnd = 60;
  rt::Environment& later = AddEnvironment(m_runtime, 0);  // later, but lower
  later.skyTop = kBlue;
  AddBox(m_runtime, {0, 0, 0}, {1, 1, 1}, {1, 1, 1, 1});
  AddBox(m_runtime, {0, 15, 50}, {4, 4, 4}, kRed);  // nearly at the theme's fog end, well before the default's
  Draw(m_runtime);
  Picture pic(m_ctx);
  EXPECT_TRUE(Greenish(pic.At(kW / 2, 1)));
  EXPECT_EQ(pic.Count(Reddish), 0);
  // A white box lit by the theme's sun and ambients stays light and neutral.
  const Rgb box = pic.At(kW / 2, PixelOf(camera, {0, 0, -0.5f}).y);
  EXPECT_GT(Luma(box), 150);
}

TEST_P(SceneDrawerTest, ATargetTextureCameraKeepsItsClearColourAndNoSky) {
  WINTEST_NEED_GL(m_ctx);
  AddCamera(m_runtime, {0, 0, -5});
  rt::Camera& preview = AddCamera(m_runtime, {100, 0, -5}, {1, 0, 0, 0}, "Preview");
  preview.targetTexture = "Preview";
  preview.clearColor = {0.25f, 0.25f, 0.25f, 1};
  rt::Environment& env = AddEnvironment(m_runtime);
  env.skyTop = kGreen;
  env.skyHorizon = kGreen;
  env.groundStyle = "water";
  Draw(m_runtime);
  const GLuint texture = m_drawer->TargetTexture("Preview", 32, 32);
  ASSERT_NE(texture, 0u);
  m_drawer->DrawTargets(m_stats);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  std::vector<uint8_t> px(32 * 32 * 4);
  glReadPixels(0, 0, 32, 32, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  EXPECT_EQ(rt::window::TakeGlErrors(), "");
  for (int i : {0, 16 * 32 + 16, 32 * 32 - 1}) {
    EXPECT_NEAR(px[i * 4 + 0], 64, 2);
    EXPECT_NEAR(px[i * 4 + 1], 64, 2);
  }
  // The window's camera has the world's sky.
  EXPECT_TRUE(Greenish(Picture(m_ctx).At(kW / 2, 2)));
}

TEST_P(SceneDrawerTest, ShineBrightensAFaceTowardsTheSunsReflection) {
  WINTEST_NEED_GL(m_ctx);
  AddCamera(m_runtime, {0, 0, -5});
  rt::Environment& env = AddEnvironment(m_runtime);
  env.sunDirection = {0, 0.2f, -1};  // from behind the camera: the faces mirror it back
  const rt::Color grey{0.5f, 0.45f, 0.3f, 1};
  AddBox(m_runtime, {-0.8f, 0, 0}, {1, 1, 1}, grey);
  AddBox(m_runtime, {0.8f, 0, 0}, {1, 1, 1}, grey).GetComponent<rt::MeshRenderer>()->shine = 1;
  Draw(m_runtime);
  Picture pic(m_ctx);
  const Rgb matte = pic.At(kW / 2 - 20, kH / 2), shiny = pic.At(kW / 2 + 20, kH / 2);
  EXPECT_GT(Luma(shiny), Luma(matte) + 40);
  // The shiny box is drawn apart (its program pays for the highlight), in the depth pass too;
  // then the sky.
  EXPECT_EQ(m_stats.drawCalls, 2 + 2 + 1);
}

INSTANTIATE_TEST_SUITE_P(Window, SceneDrawerTest,
                         ::testing::Values(rt::window::GlApi::Core33, rt::window::GlApi::Es30),
                         [](const auto& info) { return info.param == rt::window::GlApi::Core33 ? "Core33" : "Es30"; });

// Light on purpose: a small picture of the start screen, one API.
TEST(SceneDrawerShipped, TheMainSceneShowsSkyAboveAndTheRoadInTheLowerMiddle) {
  wintest::GlTestContext ctx(kW, kH);
  WINTEST_NEED_GL(ctx);
  rt::RuntimeOptions options;
  options.assetsDir = SPLITSTRIDE_ASSETS;
  options.adNetwork = false;
  rt::Runtime runtime(options);
  game::RegisterGameTypes(runtime.GetTypes());
  runtime.LoadScene("scenes/main");
  for (int i = 0; i < 3; ++i) runtime.Step(kDt);  // the stage is built a frame after start-up
  rt::window::SceneDrawer drawer(runtime);
  rt::window::FrameStats stats;
  drawer.Draw(kW, kH, stats);
  EXPECT_EQ(rt::window::TakeGlErrors(), "");
  Picture pic(ctx);
  EXPECT_LT(stats.drawCalls, 50);
  EXPECT_GT(stats.instances, 20);
  // A blue sky at the top, a grey asphalt road low in the middle.
  const Rgb sky = pic.At(kW / 2, 4);
  EXPECT_GT(sky.b, 180);
  EXPECT_GT(sky.b, sky.r + 30);
  const Rgb road = pic.At(kW / 2, kH * 5 / 6);
  EXPECT_GT(road.r, 60);
  EXPECT_LT(std::abs(road.r - road.g) + std::abs(road.g - road.b), 60);
  const auto notSky = [&](Rgb c) { return std::abs(c.r - sky.r) + std::abs(c.g - sky.g) + std::abs(c.b - sky.b) > 30; };
  EXPECT_GT(pic.Count(notSky), kW * kH / 8);
}

}  // namespace
