// The window on SDL's offscreen driver: its events become the runtime's pointer, focus
// loss pauses, closing ends the loop, the ad overlay takes the pointer, and pictures are
// saved.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "AdTestSupport.h"
#include "GlTestContext.h"
#include "TempDir.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/platform/SimulatedAds.h"
#include "rt/ui/Sprite.h"
#include "rt/ui/Ui.h"
#include "rt/window/GameWindow.h"

namespace {

namespace fs = std::filesystem;
using rt::window::GameWindow;

class GameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (wintest::NoDisplay()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    dir = m_tmp / "window";  // not there yet: the window makes what it needs
    options.hidden = true;
    options.vsync = false;
    options.fpsCap = 0;
    options.screenshotDir = dir;
  }

  std::unique_ptr<GameWindow> Open() {
    std::string why;
    auto w = GameWindow::Open(runtime, options, why);
    if (!w) ADD_FAILURE() << why;
    return w;
  }

  static SDL_Event Button(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
  }
  static SDL_Event WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
  }

  static SDL_Event Key(SDL_Keycode key, Uint32 type = SDL_KEYDOWN) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    return e;
  }

  // A laid-out object on `canvas`: anchored and pivoted at `corner` (0..1), size `size`.
  rt::GameObject& Widget(rt::GameObject& canvas, const char* name, rt::Vector2 corner, rt::Vector2 size) {
    rt::GameObject& o = runtime.GetScene().CreateObject(name, &canvas.GetTransform());
    auto& ui = o.AddComponent<rt::UiTransform>();
    ui.SetAnchors(corner, corner);
    ui.SetPivot(corner);
    ui.SetSize(size);
    o.AddComponent<rt::Image>();
    return o;
  }
  rt::GameObject& MakeCanvas() {
    rt::GameObject& c = runtime.GetScene().CreateObject("Canvas");
    c.AddComponent<rt::Canvas>();
    return c;
  }

  rt::Runtime runtime{rt::RuntimeOptions{SPLITSTRIDE_ASSETS, {}, 1, true}};
  rt::window::WindowOptions options;
  testsupport::TempDir m_tmp{"window"};
  fs::path dir;
};

TEST_F(GameWindowTest, NoDisplayToReachIsNoWindow) {
  // Asked for no driver and given no display, SDL falls back to its offscreen one, where
  // the game would run unseen: that is refused like no display at all.
  std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  std::string wayland = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "", SDL_HINT_OVERRIDE);
  std::string why;
  auto w = GameWindow::Open(runtime, options, why);
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
  if (!wayland.empty()) ::setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
  if (w) {
    std::string driver = SDL_GetCurrentVideoDriver();
    if (driver != "offscreen" && driver != "dummy") GTEST_SKIP() << "a display was found after all: " << driver;
    FAIL() << "a window on SDL's " << driver << " driver, which nobody sees";
  }
  EXPECT_NE(why.find("no display"), std::string::npos) << why;
}

TEST_F(GameWindowTest, MouseAndTouchBecomeThePointerInCanvasUnits) {
  auto w = Open();
  if (!w) return;
  // The drawable is 540 × 960: half the canvas in each direction.
  w->HandleEvent(Button(SDL_MOUSEBUTTONDOWN, 270, 240));
  ASSERT_TRUE(w->Frame());
  EXPECT_TRUE(rt::Input::PointerDown());
  EXPECT_NEAR(rt::Input::PointerPosition().x, 540, 1);
  EXPECT_NEAR(rt::Input::PointerPosition().y, 1440, 1);  // y up from the bottom
  SDL_Event right = Button(SDL_MOUSEBUTTONUP, 270, 240);
  right.button.button = SDL_BUTTON_RIGHT;  // not the pointer
  w->HandleEvent(right);
  ASSERT_TRUE(w->Frame());
  EXPECT_TRUE(rt::Input::PointerHeld());
  w->HandleEvent(Button(SDL_MOUSEBUTTONUP, 270, 240));
  ASSERT_TRUE(w->Frame());
  EXPECT_TRUE(rt::Input::PointerUp());

  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.fingerId = 3;
  finger.tfinger.x = 0.25f;
  finger.tfinger.y = 0.75f;
  w->HandleEvent(finger);
  ASSERT_TRUE(w->Frame());
  EXPECT_TRUE(rt::Input::PointerDown());
  EXPECT_NEAR(rt::Input::PointerPosition().x, 270, 1);
  EXPECT_NEAR(rt::Input::PointerPosition().y, 480, 1);
}

TEST_F(GameWindowTest, FocusLossPausesAndLetsGoAndFocusResumes) {
  auto w = Open();
  if (!w) return;
  std::vector<bool> heard;
  w->SetPauseListener([&](bool paused) { heard.push_back(paused); });
  SDL_Event space{};
  space.type = SDL_KEYDOWN;
  space.key.keysym.sym = SDLK_SPACE;
  w->HandleEvent(space);
  ASSERT_TRUE(w->Frame());
  EXPECT_TRUE(rt::Input::PointerHeld());
  uint64_t frame = runtime.FrameCount();

  w->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_TRUE(w->Paused());
  w->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_FALSE(w->Paused());
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
  EXPECT_EQ(runtime.FrameCount(), frame);  // no frame ran while away
  ASSERT_TRUE(w->Frame());
  EXPECT_TRUE(rt::Input::PointerUp());  // the press held when the focus went was let go
  EXPECT_FALSE(rt::Input::PointerHeld());
}

TEST_F(GameWindowTest, AStallCountsAsAtMost50msAndTimeAwayNotAtAll) {
  auto w = Open();
  if (!w) return;
  ASSERT_TRUE(w->Frame());
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  ASSERT_TRUE(w->Frame());
  EXPECT_FLOAT_EQ(runtime.DeltaTime(), 0.05f);
  w->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  w->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  ASSERT_TRUE(w->Frame());
  EXPECT_FLOAT_EQ(runtime.DeltaTime(), 1.0f / 60.0f);
}

TEST_F(GameWindowTest, ScriptedRunsNeverPauseAndStepFixedFrames) {
  options.fixedStep = true;
  auto w = Open();
  if (!w) return;
  w->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_FALSE(w->Paused());
  ASSERT_TRUE(w->Frame());
  ASSERT_TRUE(w->Frame());
  EXPECT_FLOAT_EQ(runtime.DeltaTime(), 1.0f / 60.0f);
}

// Sees, at each input step, what the window queued before it.
struct QueueSpy : rt::InputSource {
  std::vector<uint64_t> framesWithEvents;
  void Poll(rt::InputState& input, uint64_t frame) override {
    if (!input.Queued().empty()) framesWithEvents.push_back(frame);
  }
};

TEST_F(GameWindowTest, FixedStepsCatchUpWithRealTimeAFewAtMostAndThePointerGoesToTheFirst) {
  options.fixedStep = true;
  auto w = Open();
  if (!w) return;
  QueueSpy spy;
  runtime.GetInput().SetSource(&spy);
  ASSERT_TRUE(w->Frame());
  EXPECT_EQ(runtime.FrameCount(), 1u);
  // A slow frame: the steps real time asks for, at most four, each 1/60 s.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  w->HandleEvent(Button(SDL_MOUSEBUTTONDOWN, 100, 100));
  ASSERT_TRUE(w->Frame());
  EXPECT_EQ(runtime.FrameCount(), 1u + GameWindow::kMaxStepsPerFrame);
  EXPECT_FLOAT_EQ(runtime.DeltaTime(), 1.0f / 60.0f);
  EXPECT_EQ(spy.framesWithEvents, std::vector<uint64_t>{2});
  EXPECT_TRUE(runtime.GetInput().PointerHeld());
  // What a long stall owes beyond that is dropped, not caught up later.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(w->Frame());
  const uint64_t after = runtime.FrameCount();
  ASSERT_TRUE(w->Frame());
  EXPECT_LE(runtime.FrameCount() - after, 2u);
  // Step() runs one at a time; a drawn frame is done once its last step has run.
  const uint64_t before = runtime.FrameCount();
  ASSERT_TRUE(w->Step());
  EXPECT_EQ(runtime.FrameCount(), before + 1);
  runtime.GetInput().SetSource(nullptr);
}

TEST_F(GameWindowTest, APictureDueInsideADrawnFramesStepsIsStillTaken) {
  options.fixedStep = true;
  options.screenshots = {{3, dir / "three.png"}};
  auto w = Open();
  if (!w) return;
  ASSERT_TRUE(w->Frame());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(w->Frame());  // frames 2 to 5, drawn at 3 for the picture and at 5
  EXPECT_EQ(runtime.FrameCount(), 5u);
  EXPECT_TRUE(fs::exists(dir / "three.png"));
  EXPECT_TRUE(w->UnsavedShots().empty());
}

TEST_F(GameWindowTest, ClosingEndsTheLoopAndPicturesAreSavedAtTheirFrame) {
  options.screenshots = {{2, dir / "shots" / "two.png"}};
  auto w = Open();
  if (!w) return;
  rt::LogCapture log;
  ASSERT_TRUE(w->Frame());
  EXPECT_FALSE(fs::exists(dir / "shots" / "two.png"));
  ASSERT_TRUE(w->Frame());
  std::string header(24, '\0');
  {
    std::FILE* f = std::fopen((dir / "shots" / "two.png").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fread(header.data(), 1, header.size(), f), header.size());
    std::fclose(f);
  }
  auto size = rt::ReadPngSize(header);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, w->DrawableWidth());
  EXPECT_EQ(size->height, w->DrawableHeight());
  EXPECT_TRUE(log.Contains("screenshot: "));

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(w->Frame());
  EXPECT_EQ(runtime.FrameCount(), 2u);
}

TEST_F(GameWindowTest, F12SavesTheNextDrawnFrameAndNeverReplacesAPicture) {
  auto w = Open();
  if (!w) return;
  // Pressed before anything was drawn, then twice more within (most likely) one second.
  for (int i = 0; i < 3; ++i) {
    w->HandleEvent(Key(SDLK_F12));
    ASSERT_TRUE(w->Frame());
  }
  std::vector<fs::path> shots;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) shots.push_back(e.path());
  ASSERT_EQ(shots.size(), 3u);
  for (const fs::path& shot : shots) {
    SCOPED_TRACE(shot.string());
    EXPECT_TRUE(shot.filename().string().starts_with("screenshot-"));
    // The frame itself (nothing but the sky's clear colour here), not what the back buffer
    // holds after the swap.
    SDL_Surface* loaded = IMG_Load(shot.c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    const auto* px = static_cast<const uint8_t*>(s->pixels) + (s->h / 2) * s->pitch + (s->w / 2) * 4;
    EXPECT_NEAR(px[0], 143, 2);
    EXPECT_NEAR(px[1], 212, 2);
    EXPECT_NEAR(px[2], 255, 2);
    SDL_FreeSurface(s);
  }
}

TEST_F(GameWindowTest, ScheduledPicturesNotSavedAreNamed) {
  fs::create_directories(dir);
  std::ofstream(dir / "file") << "not a folder";
  // Out of order on purpose: the window takes them by frame.
  options.screenshots = {{3, dir / "late.png"}, {2, dir / "two.png"}, {1, dir / "file" / "under-a-file.png"}};
  auto w = Open();
  if (!w) return;
  rt::LogCapture log;
  ASSERT_TRUE(w->Frame());
  ASSERT_TRUE(w->Frame());
  EXPECT_TRUE(fs::exists(dir / "two.png"));
  std::vector<rt::window::ScheduledShot> unsaved = w->UnsavedShots();
  ASSERT_EQ(unsaved.size(), 2u);
  EXPECT_EQ(unsaved[0].file, dir / "file" / "under-a-file.png");  // could not be written
  EXPECT_EQ(unsaved[1].file, dir / "late.png");                   // its frame has not come
  EXPECT_EQ(log.ErrorCount(), 1);
}

using wintest::VideoLoad;

TEST_F(GameWindowTest, TheAdOverlayTakesThePointerAndEndsTheGamesPress) {
  auto w = Open();
  if (!w) return;
  rt::SimulatedAds& ads = *runtime.GetAds();
  rt::AdNetworkSettings settings;
  settings.video.action = rt::AdViewerAction::Wait;
  ads.SetSettings(settings);
  auto load = std::make_shared<VideoLoad>();
  rt::AdSdk::CreateLoader()->LoadRewardVideoAd(rt::AdSlot{}, load);
  for (int i = 0; i < 10 && !load->ad; ++i) {
    ads.WaitIdle();
    ASSERT_TRUE(w->Frame());
  }
  ASSERT_TRUE(load->ad);

  w->HandleEvent(Button(SDL_MOUSEBUTTONDOWN, 270, 480));
  ASSERT_TRUE(w->Frame());
  ASSERT_TRUE(rt::Input::PointerHeld());
  load->ad->Show();
  ads.WaitIdle();
  ASSERT_EQ(ads.Overlay().kind, rt::AdOverlay::Kind::RewardVideo);
  // Let go before the window's next frame: the release is the overlay's, yet the game's
  // press must end too, or the feet would stay open after the ad.
  w->HandleEvent(Button(SDL_MOUSEBUTTONUP, 270, 480));
  ASSERT_TRUE(w->Frame());
  EXPECT_TRUE(rt::Input::PointerUp());
  EXPECT_FALSE(rt::Input::PointerHeld());

  // A tap on "Skip" (canvas 540, 330: window point 270, 795) works the overlay alone.
  w->HandleEvent(Button(SDL_MOUSEBUTTONDOWN, 270, 795));
  w->HandleEvent(Button(SDL_MOUSEBUTTONUP, 270, 795));
  ASSERT_TRUE(w->Frame());
  EXPECT_FALSE(rt::Input::PointerDown());
  EXPECT_FALSE(rt::Input::PointerUp());
  ads.WaitIdle();
  EXPECT_TRUE(ads.Overlay().ended);
}

TEST_F(GameWindowTest, TheCanvasTakesTheWindowsShapeSoCornersStayAtTheCorners) {
  options.width = 960;
  options.height = 540;
  auto w = Open();
  if (!w) return;
  // 960 × 540: the reference's 1920 high fits, and the width grows to 3413.
  const rt::Vector2 wide = runtime.GetUi().CanvasSize();
  EXPECT_FLOAT_EQ(wide.y, 1920);
  EXPECT_NEAR(wide.x, 1920 * 960 / 540.0f, 1e-2);
  rt::GameObject& canvas = MakeCanvas();
  rt::GameObject& corner = Widget(canvas, "TopRight", {1, 1}, {200, 100});
  corner.AddComponent<rt::Button>();
  int clicks = 0;
  corner.GetComponent<rt::Button>()->AddClickListener([&] { ++clicks; });
  ASSERT_TRUE(w->Frame());
  rt::UiRect r = corner.GetComponent<rt::UiTransform>()->Rect();
  EXPECT_NEAR(r.max.x, wide.x, 1e-2);
  EXPECT_NEAR(r.max.y, wide.y, 1e-2);
  // A click in the window's top-right corner reaches it.
  w->HandleEvent(Button(SDL_MOUSEBUTTONDOWN, 955, 5));
  w->HandleEvent(Button(SDL_MOUSEBUTTONUP, 955, 5));
  ASSERT_TRUE(w->Frame());
  EXPECT_EQ(clicks, 1);

  // Made portrait, with no event (read each frame): back to exactly the reference.
  SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 540, 960);
  ASSERT_TRUE(w->Frame());
  EXPECT_EQ(w->DrawableWidth(), 540);
  EXPECT_EQ(runtime.GetUi().CanvasSize(), rt::Vector2(1080, 1920));
  r = corner.GetComponent<rt::UiTransform>()->Rect();
  EXPECT_EQ(r.max, rt::Vector2(1080, 1920));
}

TEST_F(GameWindowTest, FullscreenAndBackGivesTheWindowItsSizeAgain) {
  auto w = Open();
  if (!w) return;
  ASSERT_TRUE(w->Frame());
  w->HandleEvent(Key(SDLK_F11));
  if (!w->Fullscreen()) GTEST_SKIP() << "this video driver has no fullscreen";
  ASSERT_TRUE(w->Frame());
  EXPECT_EQ(runtime.GetUi().CanvasSize(), rt::Canvas::SizeFor(w->DrawableWidth(), w->DrawableHeight()));
  w->HandleEvent(Key(SDLK_F11));
  ASSERT_TRUE(w->Frame());
  EXPECT_FALSE(w->Fullscreen());
  EXPECT_EQ(w->DrawableWidth(), 540);
  EXPECT_EQ(w->DrawableHeight(), 960);
  EXPECT_EQ(runtime.GetUi().CanvasSize(), rt::Vector2(1080, 1920));
}

TEST_F(GameWindowTest, EnterAndSpacePressTheShownMainButtonWhereATapWouldReachIt) {
  auto w = Open();
  if (!w) return;
  rt::GameObject& canvas = MakeCanvas();
  rt::GameObject& start = Widget(canvas, "Start", {0.5f, 0.5f}, {400, 160});
  auto& button = start.AddComponent<rt::Button>();
  button.SetSubmit(true);
  int clicks = 0;
  button.AddClickListener([&] { ++clicks; });
  rt::GameObject& other = Widget(canvas, "Other", {0, 0}, {200, 200});
  int otherClicks = 0;
  other.AddComponent<rt::Button>().AddClickListener([&] { ++otherClicks; });
  ASSERT_TRUE(w->Frame());

  struct Case {
    SDL_Keycode key;
    const char* name;
  };
  for (const Case& c : {Case{SDLK_RETURN, "Enter"}, Case{SDLK_KP_ENTER, "keypad Enter"}, Case{SDLK_SPACE, "space"}}) {
    SCOPED_TRACE(c.name);
    clicks = 0;
    // Held: pressed where the button is, and drawn pressed; let go: one click.
    w->HandleEvent(Key(c.key));
    ASSERT_TRUE(w->Frame());
    EXPECT_TRUE(rt::Input::PointerDown());
    EXPECT_EQ(runtime.GetUi().Pressed(), &button);
    EXPECT_EQ(clicks, 0);
    w->HandleEvent(Key(c.key, SDL_KEYUP));
    ASSERT_TRUE(w->Frame());
    EXPECT_TRUE(rt::Input::PointerUp());
    EXPECT_EQ(clicks, 1);
  }
  // Down and up within one frame click as a quick tap does.
  clicks = 0;
  w->HandleEvent(Key(SDLK_RETURN));
  w->HandleEvent(Key(SDLK_RETURN, SDL_KEYUP));
  ASSERT_TRUE(w->Frame());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(otherClicks, 0);

  // A veil over its centre: a tap there would reach the veil, so the keys do not press it;
  // space holds the feet as it always did (outside the canvas), Enter does nothing.
  rt::GameObject& veil = Widget(canvas, "Veil", {0.5f, 0.5f}, {1080, 1920});
  ASSERT_TRUE(w->Frame());
  clicks = 0;
  w->HandleEvent(Key(SDLK_RETURN));
  ASSERT_TRUE(w->Frame());
  EXPECT_FALSE(rt::Input::PointerHeld());
  w->HandleEvent(Key(SDLK_RETURN, SDL_KEYUP));
  w->HandleEvent(Key(SDLK_SPACE));
  ASSERT_TRUE(w->Frame());
  EXPECT_TRUE(rt::Input::PointerHeld());
  EXPECT_EQ(rt::Input::PointerPosition(), rt::Vector2(-1, -1));
  w->HandleEvent(Key(SDLK_SPACE, SDL_KEYUP));
  ASSERT_TRUE(w->Frame());
  EXPECT_FALSE(rt::Input::PointerHeld());
  EXPECT_EQ(clicks, 0);

  // The veil gone but the button hidden: nothing to press either.
  veil.SetActive(false);
  start.SetActive(false);
  w->HandleEvent(Key(SDLK_RETURN));
  ASSERT_TRUE(w->Frame());
  EXPECT_FALSE(rt::Input::PointerHeld());
  w->HandleEvent(Key(SDLK_RETURN, SDL_KEYUP));
  // Shown again: space and Enter held together are one press, let go with the last key.
  start.SetActive(true);
  ASSERT_TRUE(w->Frame());
  w->HandleEvent(Key(SDLK_SPACE));
  w->HandleEvent(Key(SDLK_RETURN));
  ASSERT_TRUE(w->Frame());
  w->HandleEvent(Key(SDLK_SPACE, SDL_KEYUP));
  ASSERT_TRUE(w->Frame());
  EXPECT_TRUE(rt::Input::PointerHeld());
  EXPECT_EQ(clicks, 0);
  w->HandleEvent(Key(SDLK_RETURN, SDL_KEYUP));
  ASSERT_TRUE(w->Frame());
  EXPECT_FALSE(rt::Input::PointerHeld());
  EXPECT_EQ(clicks, 1);
}

}  // namespace
