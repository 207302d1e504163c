// A camera drawing into a target texture, shown by a CameraImage on a panel: the shop's
// preview. The picture lands in the image's rect in the UI's order, its transparent clear
// shows the panel, translucent pieces blend without holes, the window's own view stays as
// it was, and nothing is drawn or kept while no image shows the texture.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GlTestContext.h"
#include "SceneTestScene.h"
#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"
#include "rt/ui/Ui.h"
#include "rt/window/CanvasFit.h"
#include "rt/window/SceneDrawer.h"
#include "rt/window/UiDrawer.h"

namespace {

using rt::Vector2;
using rt::Vector3;
using wintest::Rgb;

// 0.2 pixels a canvas unit: the canvas fills the window.
constexpr int kW = 216;
constexpr int kH = 384;
constexpr float kDt = 1.0f / 60.0f;

bool Reddish(Rgb c) { return c.r > 120 && c.g < 60 && c.b < 60; }
bool Bluish(Rgb c) { return c.b > 120 && c.r < 60 && c.g < 60; }
bool Greenish(Rgb c) { return c.g > 200 && c.r < 40 && c.b < 40; }
bool Yellowish(Rgb c) { return c.r > 200 && c.g > 200 && c.b < 40; }
bool Black(Rgb c) { return c.r < 8 && c.g < 8 && c.b < 8; }

class CameraImageTest : public ::testing::TestWithParam<rt::window::GlApi> {
 protected:
  CameraImageTest() : ctx(kW, kH, GetParam()) {
    if (!ctx.Ok()) return;
    const int ui = rt::Layers::NameToIndex("UI");
    // The world: a red box ahead of the main camera, which leaves the "UI" layer out.
    scenetest::AddCamera(runtime, {0, 0, -5}).cullingMask = ~rt::Layers::Mask("UI");
    scenetest::AddBox(runtime, {0, 0, 0}, {1, 1, 1}, {1, 0, 0, 1});
    // The preview far away on the "UI" layer: a blue box, and a half-clear red one in front
    // of its upper right edge, seen by a camera with a transparent (white) clear.
    preview = &scenetest::AddCamera(runtime, {100, 0, -4}, {1, 0, 0, 0}, "PreviewCamera");
    preview->cullingMask = rt::Layers::Mask("UI");
    preview->targetTexture = "ShopPreview";
    preview->clearColor = {1, 1, 1, 0};
    scenetest::AddBox(runtime, {100, 0, 0}, {1, 1, 1}, {0, 0, 1, 1}).SetLayer(ui);
    scenetest::AddBox(runtime, {100.75f, 0.3f, -1}, {1, 0.5f, 0.1f}, {1, 0, 0, 0.5f}).SetLayer(ui);

    // A green panel in the top half with the picture over all of it, and a small yellow
    // badge after the picture, over its middle.
    rt::GameObject& canvas = runtime.GetScene().CreateObject("Canvas");
    canvas.AddComponent<rt::Canvas>();
    panel = &Box(canvas, "panel", {800, 800}, {0, 460});
    panel->AddComponent<rt::Image>().SetColor({0, 1, 0, 1});
    picture = &Box(*panel, "preview", {0, 0}, {0, 0});
    auto& ui2 = *picture->GetComponent<rt::UiTransform>();
    ui2.SetAnchors({0, 0}, {1, 1});
    image = &picture->AddComponent<rt::CameraImage>();
    image->SetTexture("ShopPreview");
    Box(*panel, "badge", {60, 60}, {0, -300}).AddComponent<rt::Image>().SetColor({1, 1, 0, 1});
  }

  rt::GameObject& Box(rt::GameObject& parent, const char* name, Vector2 size, Vector2 pos) {
    rt::GameObject& o = runtime.GetScene().CreateObject(name, &parent.GetTransform());
    auto& ui = o.AddComponent<rt::UiTransform>();
    ui.SetSize(size);
    ui.SetAnchoredPosition(pos);
    return o;
  }

  // One frame as the window draws it: the scene, then the UI (which has the target drawn).
  void Draw() {
    runtime.Step(kDt);
    if (!scene) {
      scene = std::make_unique<rt::window::SceneDrawer>(runtime);
      ui = std::make_unique<rt::window::UiDrawer>(runtime);
      ui->SetSceneDrawer(scene.get());
    }
    glViewport(0, 0, kW, kH);
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    stats.Reset();
    scene->Draw(kW, kH, stats);
    ui->Draw(kW, kH, stats);
    EXPECT_EQ(rt::window::TakeGlErrors(), "");
    pixels = ctx.ReadPixels();
  }
  // The colour at a canvas point.
  Rgb At(Vector2 canvas) const {
    Vector2 p = rt::window::CanvasFit::For(kW, kH).ToPixels(canvas);
    return wintest::RgbAt(pixels, kW, static_cast<int>(p.x), kH - 1 - static_cast<int>(p.y));
  }
  template <class P>
  int Count(P pred, Vector2 lo = {0, 0}, Vector2 hi = {1080, 1920}) const {
    int n = 0;
    for (float y = lo.y + 2.5f; y < hi.y; y += 5)
      for (float x = lo.x + 2.5f; x < hi.x; x += 5) n += pred(At({x, y})) ? 1 : 0;
    return n;
  }

  wintest::GlTestContext ctx;
  rt::Runtime runtime;
  std::unique_ptr<rt::window::SceneDrawer> scene;
  std::unique_ptr<rt::window::UiDrawer> ui;
  rt::window::FrameStats stats;
  std::vector<uint8_t> pixels;
  rt::Camera* preview = nullptr;
  rt::GameObject* panel = nullptr;
  rt::GameObject* picture = nullptr;
  rt::CameraImage* image = nullptr;
};

// The panel and the picture: 140..940 × 1020..1820 in canvas units.
constexpr Vector2 kPanelLo{140, 1020};
constexpr Vector2 kPanelHi{940, 1820};

TEST_P(CameraImageTest, ThePictureShowsInTheImagesRectOverItsPanelAndUnderLaterSiblings) {
  WINTEST_NEED_GL(ctx);
  Draw();
  EXPECT_EQ(stats.cameras, 2);
  EXPECT_EQ(stats.targetTextures, 1);
  EXPECT_EQ(scene->TargetCount(), 1u);

  // The blue box in the middle of the picture; the panel's green where the clear is.
  EXPECT_TRUE(Bluish(At({500, 1450}))) << At({500, 1450}).r << "," << At({500, 1450}).g << "," << At({500, 1450}).b;
  EXPECT_TRUE(Greenish(At({160, 1800})));
  EXPECT_TRUE(Greenish(At({920, 1040})));
  EXPECT_GT(Count(Bluish, kPanelLo, kPanelHi), 200);
  EXPECT_TRUE(Yellowish(At({540, 1120}))) << "a later sibling draws over the picture";

  // Half-clear red: over the blue box it covers (no panel through it), over the clear it
  // lets half of the panel through. It is above the middle, as in the world.
  const Rgb overBox = At({620, 1480});
  EXPECT_GT(overBox.r, 50);
  EXPECT_GT(overBox.b, 50);
  EXPECT_LT(overBox.g, 25) << "a translucent piece over an opaque one leaves no hole in the alpha";
  const Rgb overClear = At({740, 1490});
  EXPECT_GT(overClear.r, 50);
  EXPECT_NEAR(overClear.g, 128, 20);
  EXPECT_LT(overClear.b, 25);
  EXPECT_TRUE(Greenish(At({740, 1350})));

  // The window's own view: the red box in the lower half, the main clear around it, and
  // nothing of the preview outside the image.
  EXPECT_TRUE(Reddish(At({540, 960})));
  EXPECT_TRUE(Black(At({40, 40})));
  EXPECT_EQ(Count(Bluish, {0, 0}, {1080, kPanelLo.y}), 0);
}

TEST_P(CameraImageTest, NoImageShowingTheTextureMeansNoDrawingAndTheTextureIsFreedInAWhile) {
  WINTEST_NEED_GL(ctx);
  Draw();
  const int withPicture = stats.drawCalls;

  picture->SetActive(false);
  Draw();
  EXPECT_EQ(stats.cameras, 1) << "the preview camera draws nothing, into the window or elsewhere";
  EXPECT_EQ(stats.targetTextures, 0);
  EXPECT_LT(stats.drawCalls, withPicture);
  EXPECT_EQ(Count(Bluish), 0);
  EXPECT_TRUE(Greenish(At({500, 1450})));

  // A disabled image, or one of another texture, asks for nothing either.
  picture->SetActive(true);
  image->SetEnabled(false);
  Draw();
  EXPECT_EQ(stats.targetTextures, 0);
  image->SetEnabled(true);
  image->SetTexture("Elsewhere");
  Draw();
  EXPECT_EQ(stats.targetTextures, 0);
  EXPECT_TRUE(Greenish(At({500, 1450})));
  for (int i = 0; i < 240; ++i) Draw();
  EXPECT_EQ(scene->TargetCount(), 0u);

  // Back again, at another size: drawn afresh to fit.
  image->SetTexture("ShopPreview");
  panel->GetComponent<rt::UiTransform>()->SetSize({400, 400});
  Draw();
  EXPECT_EQ(stats.targetTextures, 1);
  EXPECT_GT(Count(Bluish, {340, 1220}, {740, 1620}), 100);
  EXPECT_TRUE(Greenish(At({360, 1600})));
  EXPECT_EQ(Count(Bluish, {0, 0}, {1080, 1220}), 0);
}

INSTANTIATE_TEST_SUITE_P(Window, CameraImageTest, ::testing::Values(rt::window::GlApi::Core33, rt::window::GlApi::Es30),
                         [](const auto& info) { return info.param == rt::window::GlApi::Core33 ? "Core33" : "Es30"; });

}  // namespace
