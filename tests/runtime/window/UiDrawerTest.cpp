// The UI drawn into a hidden window: where images land (through the canvas fit), what covers
// what, text, the widgets' looks, sprites, rotation, the ad overlay and the GL state left
// for the next drawer. Small canvases are built in code; pictures are read back.

// Sections:
//   the picture helper: UiPicture
//   placing and covering: the canvas fit (Windows), what covers what
//   the widgets' looks: labels, sliders and toggles, buttons, rotation
//   sprites: tints, undecodable files, atlas pages
//   fades, pulses and pressed looks
//   the ad overlay
//   GL state and covering the view: Apis, OnlyAnOpaqueFullWindowPictureCoversTheView

#include <gtest/gtest.h>

#include <SDL_image.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AdTestSupport.h"
#include "GameTypes.h"
#include "GlTestContext.h"
#include "TempDir.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"
#include "rt/platform/SimulatedAds.h"
#include "rt/ui/Ui.h"
#include "rt/window/AdOverlayLayout.h"
#include "rt/window/CanvasFit.h"
#include "rt/window/UiDrawer.h"

namespace {

using rt::Color;
using rt::Vector2;
using wintest::GlTestContext;
using wintest::Rgb;

constexpr float kDt = 1.0f / 60.0f;
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

// --- the picture helper ---

// A runtime with a hand-built UI, drawn over black into a context of its own.
class UiPicture {
 public:
  UiPicture(int w, int h, bool ads = false, rt::window::GlApi api = rt::window::GlApi::Core33)
      : ctx(w, h, api), runtime(Options(ads)) {
    runtime.GetUi().SetCanvasSize(rt::Canvas::SizeFor(w, h));  // as the window does
  }

  static rt::RuntimeOptions Options(bool ads) {
    rt::RuntimeOptions o;
    o.assetsDir = AssetsDir();
    o.adNetwork = ads;
    return o;
  }
  /// The process's own assets folder; a test that wrote into it empties it at its end.
  static std::filesystem::path AssetsDir() {
    static const testsupport::TempDir dir{"uidraw"};
    return dir.Path();
  }

  rt::GameObject& Canvas(std::string name = "Canvas", int sortOrder = 0) {
    rt::GameObject& c = runtime.GetScene().CreateObject(std::move(name));
    c.AddComponent<rt::Canvas>().SetSortOrder(sortOrder);
    return c;
  }
  // A laid-out object under `parent`, anchored at its centre unless told otherwise.
  rt::GameObject& Box(rt::GameObject& parent, Vector2 size, Vector2 pos = {0, 0}, Vector2 anchor = {0.5f, 0.5f},
                      Vector2 pivot = {0.5f, 0.5f}) {
    rt::GameObject& o = runtime.GetScene().CreateObject("box", &parent.GetTransform());
    auto& ui = o.AddComponent<rt::UiTransform>();
    ui.SetAnchors(anchor, anchor);
    ui.SetPivot(pivot);
    ui.SetSize(size);
    ui.SetAnchoredPosition(pos);
    return o;
  }
  rt::GameObject& Panel(rt::GameObject& parent, Vector2 size, Vector2 pos, Color c) {
    rt::GameObject& o = Box(parent, size, pos);
    o.AddComponent<rt::Image>().SetColor(c);
    return o;
  }

  // One frame stepped, then the UI drawn and read back; `layOutFirst` lays it out first as
  // the window does (the first layout decodes the shown pictures ahead).
  void Draw(bool layOutFirst = false) {
    runtime.Step(kDt);
    if (!drawer) drawer = std::make_unique<rt::window::UiDrawer>(runtime);
    glViewport(0, 0, ctx.Width(), ctx.Height());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    stats.Reset();
    if (layOutFirst) drawer->Layout(ctx.Width(), ctx.Height());
    drawer->Draw(ctx.Width(), ctx.Height(), stats);
    pixels = ctx.ReadPixels();
  }
  // The colour at a canvas point.
  Rgb At(Vector2 canvas) const {
    Vector2 p = rt::window::CanvasFit::For(ctx.Width(), ctx.Height()).ToPixels(canvas);
    int x = static_cast<int>(p.x), y = ctx.Height() - 1 - static_cast<int>(p.y);
    x = std::clamp(x, 0, ctx.Width() - 1);
    y = std::clamp(y, 0, ctx.Height() - 1);
    return wintest::RgbAt(pixels, ctx.Width(), x, y);
  }
  // Pixels inside a canvas rect for which `pred` holds.
  template <class P>
  int Count(const rt::UiRect& r, P pred) const {
    auto fit = rt::window::CanvasFit::For(ctx.Width(), ctx.Height());
    Vector2 lo = fit.ToPixels(r.min), hi = fit.ToPixels(r.max);
    int n = 0;
    for (int y = std::max(0, static_cast<int>(lo.y)); y < std::min(ctx.Height(), static_cast<int>(hi.y)); ++y)
      for (int x = std::max(0, static_cast<int>(lo.x)); x < std::min(ctx.Width(), static_cast<int>(hi.x)); ++x)
        if (pred(wintest::RgbAt(pixels, ctx.Width(), x, ctx.Height() - 1 - y))) ++n;
    return n;
  }

  GlTestContext ctx;
  rt::Runtime runtime;
  std::unique_ptr<rt::window::UiDrawer> drawer;
  rt::window::FrameStats stats;
  std::vector<uint8_t> pixels;
};

bool Near(Rgb c, Rgb want, int tol = 12) {
  return std::abs(c.r - want.r) <= tol && std::abs(c.g - want.g) <= tol && std::abs(c.b - want.b) <= tol;
}
::testing::AssertionResult Is(Rgb c, Rgb want) {
  if (Near(c, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << c.r << "," << c.g << "," << c.b << ") is not (" << want.r << ","
                                       << want.g << "," << want.b << ")";
}
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRedPx{255, 0, 0};
constexpr Rgb kGreenPx{0, 255, 0};
constexpr Rgb kBluePx{0, 0, 255};

// --- placing and covering ---

class Windows : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(Windows, AnImageLandsOnItsRectThroughTheCanvasFitWithRoundedCorners) {
  auto [w, h] = GetParam();
  UiPicture p(w, h);
  WINTEST_NEED_GL(p.ctx);
  rt::GameObject& canvas = p.Canvas();
  p.Panel(canvas, {300, 200}, {0, 0}, kRed);  // centred: 390..690 × 860..1060 in 1080 × 1920
  rt::GameObject& corner = p.Box(canvas, {160, 160}, {0, 0}, {0, 0}, {0, 0});
  corner.AddComponent<rt::Image>().SetColor(kGreen);
  p.Draw();
  // The canvas takes the window's shape: what is centred moves with its middle.
  const Vector2 mid = p.runtime.GetUi().CanvasSize() * 0.5f - Vector2(540, 960);
  EXPECT_TRUE(Is(p.At(Vector2(540, 960) + mid), kRedPx));
  EXPECT_TRUE(Is(p.At(Vector2(420, 870) + mid), kRedPx));
  EXPECT_TRUE(Is(p.At(Vector2(370, 960) + mid), kBlack));
  EXPECT_TRUE(Is(p.At(Vector2(540, 1080) + mid), kBlack));
  EXPECT_TRUE(Is(p.At({80, 80}), kGreenPx));
  EXPECT_TRUE(Is(p.At({200, 80}), kBlack));
  // The very corner is cut round.
  EXPECT_TRUE(Is(p.At(Vector2(391.5f, 861.5f) + mid), kBlack));
  // The bottom-left box sits at the window's corner whatever its shape.
  const float scale = rt::window::CanvasFit::For(w, h).scale;
  EXPECT_TRUE(Is(wintest::RgbAt(p.pixels, w, static_cast<int>(80 * scale), h - 1 - static_cast<int>(80 * scale)), kGreenPx));
  EXPECT_EQ(p.stats.drawCalls, 1);
  EXPECT_EQ(p.stats.uiQuads, 2);
  EXPECT_EQ(rt::window::TakeGlErrors(), "");
}

INSTANTIATE_TEST_SUITE_P(UiDrawer, Windows,
                         ::testing::Values(std::pair{540, 960}, std::pair{960, 540}, std::pair{300, 900}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST(UiDrawer, LaterSiblingsChildrenAndHigherCanvasesCoverWhatCameBeforeAndHiddenThingsDrawNothing) {
  UiPicture p(540, 960);
  WINTEST_NEED_GL(p.ctx);
  // Made first but sorted above the other canvas.
  rt::GameObject& top = p.Canvas("Top", 5);
  p.Panel(top, {200, 200}, {-300, 600}, kBlue);
  rt::GameObject& bottom = p.Canvas("Bottom", 0);
  p.Panel(bottom, {200, 200}, {-300, 600}, kRed);              // under the blue one
  p.Panel(bottom, {200, 200}, {0, 600}, kRed);                 // an earlier sibling...
  p.Panel(bottom, {200, 200}, {0, 600}, kGreen);               // ...covered by a later one
  rt::GameObject& parent = p.Panel(bottom, {200, 200}, {300, 600}, kRed);
  p.Panel(parent, {100, 100}, {0, 0}, kBlue);                  // a child over its parent
  p.Panel(bottom, {200, 200}, {-300, 0}, kRed).SetActive(false);
  rt::GameObject& hiddenParent = p.Box(bottom, {200, 200}, {0, 0});
  p.Panel(hiddenParent, {200, 200}, {0, 0}, kRed);
  hiddenParent.SetActive(false);
  p.Panel(bottom, {200, 200}, {300, 0}, kRed).GetComponent<rt::Image>()->SetEnabled(false);
  rt::GameObject& off = p.Canvas("Off", 9);
  p.Panel(off, {200, 200}, {0, -600}, kRed);
  off.GetComponent<rt::Canvas>()->SetEnabled(false);
  p.Draw();
  EXPECT_TRUE(Is(p.At({240, 1560}), kBluePx));
  EXPECT_TRUE(Is(p.At({540, 1560}), kGreenPx));
  EXPECT_TRUE(Is(p.At({840, 1560}), kBluePx));
  EXPECT_TRUE(Is(p.At({760, 1480}), kRedPx));
  EXPECT_TRUE(Is(p.At({240, 960}), kBlack));
  EXPECT_TRUE(Is(p.At({540, 960}), kBlack));
  EXPECT_TRUE(Is(p.At({840, 960}), kBlack));
  EXPECT_TRUE(Is(p.At({540, 360}), kBlack));
  // Equal sort orders keep the scene's order; disabling the top canvas uncovers the red.
  top.GetComponent<rt::Canvas>()->SetEnabled(false);
  p.Draw();
  EXPECT_TRUE(Is(p.At({240, 1560}), kRedPx));
}

// --- the widgets' looks ---

TEST(UiDrawer, ALabelPutsItsColourInsideItsRectAlignedAsAsked) {
  UiPicture p(540, 960);
  WINTEST_NEED_GL(p.ctx);
  rt::GameObject& canvas = p.Canvas();
  rt::GameObject& box = p.Box(canvas, {800, 160}, {0, 0});  // 140..940 × 880..1040
  rt::TextLabel& label = box.AddComponent<rt::TextLabel>();
  label.SetText("HIH\nHI");
  label.SetFontSize(60);
  label.SetColor({1, 1, 0, 1});
  auto yellow = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b < 60; };
  // Mean x of the yellow ink, in canvas units.
  auto inkX = [&] {
    auto fit = rt::window::CanvasFit::For(540, 960);
    double sum = 0;
    int n = 0;
    for (int y = 0; y < 960; ++y)
      for (int x = 0; x < 540; ++x) {
        if (yellow(wintest::RgbAt(p.pixels, 540, x, y))) {
          sum += (x + 0.5 - fit.offsetX) / fit.scale;
          ++n;
        }
      }
    return n ? sum / n : -1;
  };
  p.Draw();
  const int inside = p.Count({{140, 880}, {940, 1040}}, yellow);
  EXPECT_GT(inside, 200);
  EXPECT_EQ(p.Count({{0, 0}, {1080, 860}}, yellow) + p.Count({{0, 1060}, {1080, 1920}}, yellow), 0);
  EXPECT_NEAR(inkX(), 540, 20);
  label.SetAlignment("left");
  p.Draw();
  EXPECT_LT(inkX(), 300);
  label.SetAlignment("right");
  p.Draw();
  EXPECT_GT(inkX(), 780);
  EXPECT_EQ(p.stats.drawCalls, 1);
  label.SetEnabled(false);
  p.Draw();
  EXPECT_EQ(p.Count({{140, 880}, {940, 1040}}, yellow), 0);
}

TEST(UiDrawer, ASliderFillsItsShareAndAToggleShowsItsState) {
  UiPicture p(540, 960);
  WINTEST_NEED_GL(p.ctx);
  rt::GameObject& canvas = p.Canvas();
  rt::GameObject& track = p.Panel(canvas, {800, 80}, {0, 400}, {0.2f, 0.2f, 0.2f, 1});  // 140..940
  rt::Slider& slider = track.AddComponent<rt::Slider>();
  slider.SetValue(0.5f);
  rt::GameObject& row = p.Panel(canvas, {600, 120}, {0, -400}, {0.2f, 0.2f, 0.2f, 1});  // 240..840
  rt::Toggle& toggle = row.AddComponent<rt::Toggle>();
  auto accent = [](Rgb c) { return c.r > 200 && c.g > 150 && c.b < 120; };
  auto green = [](Rgb c) { return c.g > 150 && c.r < 120 && c.b < 160; };
  const rt::UiRect mark{{700, 500}, {840, 620}};  // the right end of the toggle
  p.Draw();
  EXPECT_TRUE(accent(p.At({340, 1360})));
  EXPECT_TRUE(accent(p.At({520, 1360})));
  EXPECT_TRUE(Is(p.At({740, 1360}), {51, 51, 51}));
  EXPECT_EQ(p.Count(mark, green), 0);
  slider.SetValue(0);
  toggle.SetIsOn(true);
  p.Draw();
  EXPECT_FALSE(accent(p.At({340, 1360})));
  EXPECT_GT(p.Count(mark, green), 50);
}

TEST(UiDrawer, APressedButtonIsDarkerAndSmallerAndOneThatCannotBePressedIsGrey) {
  UiPicture p(540, 960);
  WINTEST_NEED_GL(p.ctx);
  rt::GameObject& canvas = p.Canvas();
  rt::GameObject& obj = p.Panel(canvas, {400, 200}, {0, 0}, {0.2f, 0.4f, 1, 1});  // 340..740
  rt::Button& button = obj.AddComponent<rt::Button>();
  p.Draw();
  const Rgb normal = p.At({540, 960});
  EXPECT_TRUE(Is(p.At({346, 960}), normal));
  p.runtime.GetInput().QueueDown({540, 960});
  p.Draw();
  const Rgb pressed = p.At({540, 960});
  EXPECT_LT(pressed.b, normal.b - 30);
  EXPECT_TRUE(Is(p.At({346, 960}), kBlack));  // drawn a little smaller
  p.runtime.GetInput().QueueUp({540, 960});
  p.Draw();
  EXPECT_TRUE(Is(p.At({540, 960}), normal));
  button.SetInteractable(false);
  p.Draw();
  const Rgb grey = p.At({540, 960});
  EXPECT_LT(std::abs(grey.r - grey.b), 8);
  EXPECT_GT(grey.r, 30);
}

TEST(UiDrawer, AnObjectTurnedAboutZIsDrawnTurnedAboutItsPivot) {
  UiPicture p(540, 960);
  WINTEST_NEED_GL(p.ctx);
  rt::GameObject& canvas = p.Canvas();
  rt::GameObject& arrow = p.Box(canvas, {40, 400}, {0, 0}, {0.5f, 0.5f}, {0.5f, 0});  // up from the centre
  arrow.AddComponent<rt::Image>().SetColor(kGreen);
  p.Draw();
  EXPECT_TRUE(Is(p.At({540, 1260}), kGreenPx));
  arrow.GetTransform().SetLocalEulerAngles({0, 0, 90});  // up turns to the left
  p.Draw();
  EXPECT_TRUE(Is(p.At({540, 1260}), kBlack));
  EXPECT_TRUE(Is(p.At({240, 960}), kGreenPx));
  EXPECT_TRUE(Is(p.At({840, 960}), kBlack));
}

// --- sprites ---

TEST(UiDrawer, SpritesAreDrawnTintedAndOneThatDoesNotDecodeIsReportedOnceAndDrawnPlain) {
  const auto dir = UiPicture::AssetsDir() / "UI";
  std::filesystem::create_directories(dir);
  {
    // Left half red, right half blue.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 4, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x)
        static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x] = x < 4 ? 0xFF0000FFu : 0xFFFF0000u;
    ASSERT_EQ(IMG_SavePNG(s, (dir / "halves.png").c_str()), 0);
    SDL_FreeSurface(s);
    // A good header, then nothing that decodes.
    std::ifstream in(dir / "halves.png", std::ios::binary);
    std::string header(33, '\0');
    in.read(header.data(), 33);
    std::ofstream(dir / "broken.png", std::ios::binary) << header << "garbage";
  }
  UiPicture p(540, 960);
  WINTEST_NEED_GL(p.ctx);
  rt::LogCapture log;
  rt::GameObject& canvas = p.Canvas();
  rt::GameObject& a = p.Box(canvas, {400, 200}, {0, 300});
  a.AddComponent<rt::Image>().SetSprite(p.runtime.GetUi().LoadSprite("UI/halves"));
  rt::GameObject& b = p.Box(canvas, {400, 200}, {0, -300});
  rt::Image& broken = b.AddComponent<rt::Image>();
  broken.SetSprite(p.runtime.GetUi().LoadSprite("UI/broken"));
  broken.SetColor(kGreen);
  ASSERT_TRUE(broken.GetSprite());
  p.Draw();
  EXPECT_TRUE(Is(p.At({400, 1260}), kRedPx));
  EXPECT_TRUE(Is(p.At({680, 1260}), kBluePx));
  EXPECT_TRUE(Is(p.At({540, 660}), kGreenPx));
  a.GetComponent<rt::Image>()->SetColor({1, 1, 1, 0.5f});  // the tint's alpha fades it
  p.Draw();
  EXPECT_TRUE(Is(p.At({400, 1260}), {128, 0, 0}));
  EXPECT_EQ(p.stats.drawCalls, 1);  // the sprite sits in an atlas page, read in the same call as the panel
  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_TRUE(log.Contains("sprite UI/broken"));
  std::filesystem::remove_all(UiPicture::AssetsDir());
}

// A PNG of one colour (RGBA bytes) under the test's assets, by its sprite path.
void SolidPng(const std::string& path, int w, int h, uint32_t abgr) {
  const auto file = UiPicture::AssetsDir() / (path + ".png");
  std::filesystem::create_directories(file.parent_path());
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
  ASSERT_NE(s, nullptr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x] = abgr;
  ASSERT_EQ(IMG_SavePNG(s, file.c_str()), 0);
  SDL_FreeSurface(s);
}

// The window's first layout decodes the shown pictures on two threads: the frames, the
// broken picture's report and a picture shown only later come out as when each is decoded
// at its first draw. The same sprite shown twice, one too large for a page and one hidden
// at first cover the look-up's cases.
TEST(UiDrawer, PicturesDecodedAheadOfTheFirstLayoutDrawAndReportAsWhenDecodedAtFirstUse) {
  SolidPng("UI/red", 8, 8, 0xFF0000FFu);
  SolidPng("UI/blue", 8, 8, 0xFFFF0000u);
  SolidPng("UI/wide", 1600, 4, 0xFF00FF00u);
  SolidPng("UI/later", 8, 8, 0xFFFFFFFFu);
  {
    std::ifstream in(UiPicture::AssetsDir() / "UI/red.png", std::ios::binary);
    std::string header(33, '\0');
    in.read(header.data(), 33);
    std::ofstream(UiPicture::AssetsDir() / "UI/broken.png", std::ios::binary) << header << "garbage";
  }
  struct Run {
    std::vector<std::vector<uint8_t>> frames;
    std::vector<std::string> log;
  };
  auto run = [](bool layOutFirst) {
    Run out;
    UiPicture p(540, 960);
    if (!p.ctx.Ok()) return out;
    rt::LogCapture log;
    rt::GameObject& canvas = p.Canvas();
    const std::pair<const char*, Vector2> shown[] = {
        {"UI/red", {-150, 300}}, {"UI/blue", {150, 300}}, {"UI/red", {0, 0}}, {"UI/wide", {0, -150}},
        {"UI/broken", {0, -300}}, {"UI/later", {0, 400}}};
    rt::GameObject* later = nullptr;
    for (const auto& [path, at] : shown) {
      rt::GameObject& box = p.Box(canvas, {200, 100}, at);
      box.AddComponent<rt::Image>().SetSprite(p.runtime.GetUi().LoadSprite(path));
      later = &box;
    }
    later->SetActive(false);
    for (int frame = 0; frame < 2; ++frame) {
      p.Draw(layOutFirst);
      out.frames.push_back(p.pixels);
      later->SetActive(true);
    }
    out.log = log.Lines();
    return out;
  };
  const Run onDemand = run(false);
  if (onDemand.frames.empty()) GTEST_SKIP() << "no GL context";
  const Run ahead = run(true);
  ASSERT_EQ(ahead.frames.size(), 2u);
  EXPECT_TRUE(ahead.frames[0] == onDemand.frames[0]);
  EXPECT_TRUE(ahead.frames[1] == onDemand.frames[1]);
  EXPECT_FALSE(ahead.frames[0] == ahead.frames[1]);  // the later picture shows
  EXPECT_EQ(ahead.log, onDemand.log);
  EXPECT_EQ(std::count_if(ahead.log.begin(), ahead.log.end(),
                          [](const std::string& l) { return l.find("sprite UI/broken") != std::string::npos; }),
            1);
  std::filesystem::remove_all(UiPicture::AssetsDir());
}

TEST(UiDrawer, SpritesShareAtlasPagesWithTextAndNeverShowTheirNeighbours) {
  SolidPng("UI/red", 6, 6, 0xFF0000FFu);
  SolidPng("UI/blue", 6, 6, 0xFFFF0000u);
  SolidPng("UI/wide", 1600, 8, 0xFF00FF00u);  // too long for a page: a texture of its own
  UiPicture p(540, 960);
  WINTEST_NEED_GL(p.ctx);
  rt::GameObject& canvas = p.Canvas();
  // Each blown up 100 times: a neighbour's texel would show as a band along the edge.
  rt::GameObject& red = p.Box(canvas, {600, 600}, {0, 400});  // 240..840 × 1060..1660
  red.AddComponent<rt::Image>().SetSprite(p.runtime.GetUi().LoadSprite("UI/red"));
  rt::GameObject& label = p.Box(canvas, {600, 100}, {0, 0});
  label.AddComponent<rt::TextLabel>().SetText("GOLD");
  rt::GameObject& blue = p.Box(canvas, {600, 600}, {0, -400});  // 240..840 × 260..860
  blue.AddComponent<rt::Image>().SetSprite(p.runtime.GetUi().LoadSprite("UI/blue"));
  p.Draw();
  EXPECT_EQ(p.stats.drawCalls, 1) << "sprite, text and sprite in one call";
  auto notRed = [](Rgb c) { return c.r < 240 || c.g > 12 || c.b > 12; };
  auto notBlue = [](Rgb c) { return c.b < 240 || c.g > 12 || c.r > 12; };
  EXPECT_EQ(p.Count({{242, 1062}, {838, 1658}}, notRed), 0);
  EXPECT_EQ(p.Count({{242, 262}, {838, 858}}, notBlue), 0);
  EXPECT_TRUE(Is(p.At({200, 1360}), kBlack));

  rt::GameObject& wide = p.Box(canvas, {1000, 40}, {0, -800});
  wide.AddComponent<rt::Image>().SetSprite(p.runtime.GetUi().LoadSprite("UI/wide"));
  p.Draw();
  EXPECT_TRUE(Is(p.At({540, 160}), kGreenPx));
  EXPECT_EQ(p.stats.drawCalls, 2);
  EXPECT_EQ(rt::window::TakeGlErrors(), "");
  std::filesystem::remove_all(UiPicture::AssetsDir());
}

// --- fades, pulses and pressed looks ---

TEST(UiDrawer, AFadedScreenShowsClearerAndAwayFromItsPlaceThenItsLastPictureFadesOut) {
  UiPicture p(540, 960);
  WINTEST_NEED_GL(p.ctx);
  rt::GameObject& canvas = p.Canvas();
  rt::GameObject& screen = p.Box(canvas, {1080, 1920}, {0, 0});
  screen.SetActive(false);
  auto& fade = screen.AddComponent<rt::UiFade>();
  fade.fadeIn = 0.5f;
  fade.fadeOut = 0.25f;
  fade.slideIn = {0, -300};
  p.Panel(screen, {400, 400}, {0, 0}, {1, 1, 1, 1});  // 340..740 × 760..1160
  // A faded panel inside: the two fades multiply.
  rt::GameObject& inner = p.Box(screen, {200, 200}, {0, 600});
  inner.AddComponent<rt::UiFade>().fadeIn = 0.5f;
  p.Panel(inner, {200, 200}, {0, 0}, {1, 1, 1, 1});
  p.Draw();
  screen.SetActive(true);
  for (int i = 0; i < 15; ++i) p.Draw();  // a quarter second
  const float a = fade.InAlpha(p.runtime.Now());
  ASSERT_GT(a, 0.4f);
  ASSERT_LT(a, 0.6f);
  const int grey = static_cast<int>(255 * a);
  // Still below its place: the top of the panel's rect is clear, its bottom shows it.
  const float dy = fade.SlideOffset(p.runtime.Now()).y;
  ASSERT_LT(dy, -20);
  EXPECT_TRUE(Is(p.At({540, 1160 + dy - 8}), {grey, grey, grey}));
  EXPECT_TRUE(Is(p.At({540, 1160 + dy / 2}), kBlack));
  EXPECT_TRUE(Is(p.At({540, 1560 + dy}), {static_cast<int>(255 * a * a), static_cast<int>(255 * a * a),
                                           static_cast<int>(255 * a * a)}));
  for (int i = 0; i < 30; ++i) p.Draw();
  EXPECT_TRUE(Is(p.At({540, 1150}), {255, 255, 255}));

  // Hidden: the picture stays a moment, fading, then goes.
  screen.SetActive(false);
  p.Draw();
  const Rgb fading = p.At({540, 960});
  EXPECT_GT(fading.r, 180);
  EXPECT_LT(fading.r, 250);
  EXPECT_GT(p.At({540, 1560}).r, 180) << "the inner panel is part of the picture";
  for (int i = 0; i < 16; ++i) p.Draw();
  EXPECT_TRUE(Is(p.At({540, 960}), kBlack));
  EXPECT_TRUE(Is(p.At({540, 1560}), kBlack));
  EXPECT_EQ(rt::window::TakeGlErrors(), "");
}

TEST(UiDrawer, APulsedNumberSwellsAndPopsItsGainAbove) {
  UiPicture p(540, 960);
  WINTEST_NEED_GL(p.ctx);
  rt::GameObject& canvas = p.Canvas();
  rt::GameObject& gold = p.Box(canvas, {400, 120}, {0, 0});  // 340..740 × 900..1020
  auto& label = gold.AddComponent<rt::TextLabel>();
  label.SetText("5");
  label.SetFontSize(100);
  label.SetColor({1, 1, 1, 1});
  auto& pulse = gold.AddComponent<rt::UiPulse>();
  pulse.scale = 1.6f;
  pulse.duration = 0.5f;
  pulse.popColor = {0, 1, 0, 1};
  auto white = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; };
  auto green = [](Rgb c) { return c.g > 150 && c.r < 100 && c.b < 100; };
  const rt::UiRect around{{240, 800}, {840, 1120}};
  const rt::UiRect above{{340, 1020}, {740, 1200}};
  p.Draw();
  const int settled = p.Count(around, white);
  ASSERT_GT(settled, 100);
  label.SetText("8");
  for (int i = 0; i < 12; ++i) p.Draw();  // the top of the pulse, the pop on its way up
  const int swollen = p.Count(around, white);
  EXPECT_GT(p.Count(above, green), 50);
  for (int i = 0; i < 60; ++i) p.Draw();
  EXPECT_GT(swollen, p.Count(around, white) * 3 / 2);
  EXPECT_EQ(p.Count(above, green), 0);
  label.SetText("2");  // a fall: a pulse, no pop
  for (int i = 0; i < 12; ++i) p.Draw();
  EXPECT_EQ(p.Count({{0, 0}, {1080, 1920}}, green), 0);
}

TEST(UiDrawer, ACounterAtTheTopPopsBesideItsPillNotOntoWhatLiesBelow) {
  UiPicture p(540, 960);
  WINTEST_NEED_GL(p.ctx);
  rt::GameObject& canvas = p.Canvas();
  rt::GameObject& pill = p.Box(canvas, {320, 104}, {340, 872});  // 720..1040 × 1780..1884
  p.Box(pill, {110, 110}, {-160, 0});                               // the coin: 665..775
  rt::GameObject& gold = p.Box(pill, {190, 104}, {35, 0});
  auto& label = gold.AddComponent<rt::TextLabel>();
  label.SetText("4");
  label.SetFontSize(60);
  label.SetColor({1, 1, 1, 1});
  gold.AddComponent<rt::UiPulse>().popColor = {0, 1, 0, 1};
  auto green = [](Rgb c) { return c.g > 150 && c.r < 100 && c.b < 100; };
  p.Draw();
  label.SetText("5");
  for (int i = 0; i < 8; ++i) p.Draw();
  EXPECT_GT(p.Count({{400, 1740}, {665, 1920}}, green), 30) << "left of the coin, in the top band";
  EXPECT_EQ(p.Count({{665, 1740}, {1080, 1920}}, green), 0) << "not over the pill";
  EXPECT_EQ(p.Count({{0, 0}, {1080, 1740}}, green), 0) << "not below it";
}

TEST(UiDrawer, PressedLooksHoldForSpriteButtonsUnderAFadeAndForToggles) {
  SolidPng("UI/plate", 8, 8, 0xFFFFFFFFu);
  UiPicture p(540, 960);
  WINTEST_NEED_GL(p.ctx);
  rt::GameObject& canvas = p.Canvas();
  rt::GameObject& screen = p.Box(canvas, {1080, 1920}, {0, 0});
  screen.AddComponent<rt::UiFade>().fadeIn = 0.1f;
  rt::GameObject& button = p.Box(screen, {400, 200}, {0, 400});
  button.AddComponent<rt::Image>().SetSprite(p.runtime.GetUi().LoadSprite("UI/plate"));
  button.AddComponent<rt::Button>();
  rt::GameObject& toggle = p.Panel(screen, {400, 200}, {0, -400}, {1, 1, 1, 1});
  toggle.AddComponent<rt::Toggle>();
  for (int i = 0; i < 10; ++i) p.Draw();
  for (Vector2 at : {Vector2{540, 1360}, Vector2{440, 560}}) {
    EXPECT_TRUE(Is(p.At(at), {255, 255, 255}));
    p.runtime.GetInput().QueueDown(at);
    p.Draw();
    p.Draw();  // held
    const Rgb held = p.At(at);
    EXPECT_LT(held.r, 215) << at.y;
    EXPECT_GT(held.r, 170) << at.y;
    p.runtime.GetInput().QueueUp(at);
    p.Draw();
    EXPECT_TRUE(Is(p.At(at), {255, 255, 255})) << at.y;
  }
  std::filesystem::remove_all(UiPicture::AssetsDir());
}

using wintest::VideoLoad;

// --- the ad overlay ---

TEST_P(Windows, TheAdOverlayVeilsTheScreenWithSkipAndCloseUntilTheVideoEnds) {
  auto [w, h] = GetParam();
  UiPicture p(w, h, true);
  WINTEST_NEED_GL(p.ctx);
  rt::AdNetworkSettings settings;
  settings.video.action = rt::AdViewerAction::Wait;
  settings.video.durationMs = 1000;
  p.runtime.GetAds()->SetSettings(settings);
  rt::GameObject& canvas = p.Canvas();
  rt::GameObject& white = p.Box(canvas, {0, 0}, {0, 0});
  white.GetComponent<rt::UiTransform>()->SetAnchors({0, 0}, {1, 1});
  white.AddComponent<rt::Image>();
  auto load = std::make_shared<VideoLoad>();
  rt::AdSdk::CreateLoader()->LoadRewardVideoAd(rt::AdSlot{}, load);
  for (int i = 0; i < 10 && !load->ad; ++i) p.runtime.Step(kDt);
  ASSERT_TRUE(load->ad);
  load->ad->Show();
  p.Draw();
  ASSERT_EQ(p.runtime.GetAds()->Overlay().kind, rt::AdOverlay::Kind::RewardVideo);

  auto veiled = [](Rgb c) { return c.r < 40 && c.g < 40 && c.b < 40; };
  auto lighter = [](Rgb c) { return c.r > 45; };
  const Vector2 canvasSize = p.runtime.GetUi().CanvasSize();
  const rt::UiRect skip = rt::window::AdOverlayLayout::Skip(canvasSize);
  const rt::UiRect close = rt::window::AdOverlayLayout::Close(canvasSize);
  // The close button keeps to the window's top right corner, whatever its shape.
  EXPECT_EQ(close.max, canvasSize - Vector2(40, 40));
  EXPECT_TRUE(veiled(p.At({40, 100})));
  EXPECT_TRUE(veiled(p.At(canvasSize - Vector2(20, 20))));
  EXPECT_TRUE(veiled(p.At(close.min - Vector2(20, 20))));
  EXPECT_GT(p.Count(skip, lighter), p.Count(skip, [](Rgb) { return true; }) / 2);
  EXPECT_GT(p.Count(close, lighter), 0);
  EXPECT_LE(p.stats.drawCalls, 2);

  p.runtime.GetAds()->PressSkip();
  for (int i = 0; i < 3; ++i) p.Draw();
  ASSERT_TRUE(p.runtime.GetAds()->Overlay().ended);
  EXPECT_EQ(p.Count(skip, lighter), 0);  // only the close is left
  EXPECT_GT(p.Count(close, lighter), 0);
  p.runtime.GetAds()->PressClose();
  for (int i = 0; i < 3; ++i) p.Draw();
  EXPECT_TRUE(Is(p.At({40, 100}), {255, 255, 255}));
}

// --- GL state and covering the view ---

class Apis : public ::testing::TestWithParam<rt::window::GlApi> {};

TEST_P(Apis, DrawingLeavesTheFrameConventionAndBatchesAScreenInOneCall) {
  UiPicture p(270, 480, false, GetParam());
  WINTEST_NEED_GL(p.ctx);
  rt::GameObject& canvas = p.Canvas();
  for (int i = 0; i < 6; ++i) {
    rt::GameObject& b = p.Panel(canvas, {500, 120}, {0, -600.0f + i * 200}, {0.2f, 0.8f, 0.4f, 1});
    rt::GameObject& t = p.Box(b, {500, 120});
    t.AddComponent<rt::TextLabel>().SetText("BUTTON " + std::to_string(i));
  }
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 10, 10);
  glEnable(GL_CULL_FACE);
  p.Draw();
  EXPECT_EQ(p.stats.drawCalls, 1);
  EXPECT_GT(p.stats.uiQuads, 6 + 6 * 7);
  wintest::ExpectFrameConvention(270, 480);
  EXPECT_EQ(rt::window::TakeGlErrors(), "");
  EXPECT_TRUE(Is(p.At({300, 960}), {51, 204, 102}));
}

INSTANTIATE_TEST_SUITE_P(UiDrawer, Apis, ::testing::Values(rt::window::GlApi::Core33, rt::window::GlApi::Es30),
                         [](const auto& info) { return info.param == rt::window::GlApi::Core33 ? "Core33" : "Es30"; });

}  // namespace

// Only something opaque over the whole window hides the 3D view; a fade, a hole in the
// picture, a smaller panel or a see-through veil leave it to be drawn.
TEST(UiDrawer, OnlyAnOpaqueFullWindowPictureCoversTheView) {
  SolidPng("UI/solid", 8, 8, 0xFF336699u);
  SolidPng("UI/glass", 8, 8, 0x80336699u);
  struct Case {
    const char* what;
    const char* sprite;  // nullptr: a plain panel
    Vector2 size;
    float alpha;
    bool covers;
  };
  const Case cases[] = {
      {"opaque veil", nullptr, {1080, 1920}, 1, true},
      {"opaque picture", "UI/solid", {1080, 1920}, 1, true},
      {"see-through veil", nullptr, {1080, 1920}, 0.94f, false},
      {"see-through picture", "UI/glass", {1080, 1920}, 1, false},
      {"a card", nullptr, {900, 1600}, 1, false},
  };
  for (const Case& c : cases) {
    UiPicture p(540, 960);
    WINTEST_NEED_GL(p.ctx);
    rt::GameObject& box = p.Box(p.Canvas(), c.size);
    rt::Image& image = box.AddComponent<rt::Image>();
    image.SetColor({1, 1, 1, c.alpha});
    if (c.sprite) image.SetSprite(p.runtime.GetUi().LoadSprite(c.sprite));
    p.Draw();
    EXPECT_EQ(p.drawer->CoversWindow(), c.covers) << c.what;
    box.SetActive(false);
    p.Draw();
    EXPECT_FALSE(p.drawer->CoversWindow()) << c.what << ", hidden";
  }
  std::filesystem::remove_all(UiPicture::AssetsDir());
}

// The shipped start screen's first layout, drawn with its pictures decoded by the layout
// itself or from before the window (with a file the screen does not show, one that is not
// there and one named twice among them): the same pixels and log; and the window's fixed
// list names what the screen shows.
TEST(UiDrawerShipped, TheStartScreenPicturesDecodedBeforeTheWindowAreTheOnesItShowsAndDrawTheSame) {
  const testsupport::TempDir data{"uidraw-start"};
  const std::filesystem::path assets = SPLITSTRIDE_ASSETS;
  struct Run {
    std::vector<uint8_t> pixels;
    std::vector<std::string> log;
    std::vector<std::filesystem::path> shown;
  };
  auto run = [&](bool ahead) {
    Run out;
    GlTestContext ctx(540, 960);
    if (!ctx.Ok()) return out;
    rt::RuntimeOptions options;
    options.assetsDir = assets;
    options.dataDir = data.Path() / (ahead ? "ahead" : "at-layout");
    rt::Runtime runtime(options);
    game::RegisterGameTypes(runtime.GetTypes());
    rt::LogCapture log;
    if (ahead) {
      std::vector<std::filesystem::path> files = rt::window::StartScreenPictures(assets);
      files.push_back(files.front());
      files.push_back(assets / "UI/not-there.png");
      files.push_back(assets / "Icons" / "not-shown.png");
      rt::window::DecodePicturesAhead(files);
    }
    runtime.GetUi().SetCanvasSize(rt::Canvas::SizeFor(540, 960));
    runtime.LoadScene("scenes/main");
    runtime.Step(kDt);
    rt::window::UiDrawer drawer(runtime);
    rt::window::FrameStats stats;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawer.Layout(540, 960);
    drawer.Draw(540, 960, stats);
    out.pixels = ctx.ReadPixels();
    out.log = log.Lines();
    out.shown = drawer.FirstLayoutPictures();
    return out;
  };
  const Run atLayout = run(false);
  if (atLayout.pixels.empty()) GTEST_SKIP() << "no GL context";
  const Run ahead = run(true);
  EXPECT_TRUE(ahead.pixels == atLayout.pixels);
  EXPECT_EQ(ahead.log, atLayout.log);
  auto sorted = [](std::vector<std::filesystem::path> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(atLayout.shown), sorted(rt::window::StartScreenPictures(assets)));
}
