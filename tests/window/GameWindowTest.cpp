// The window on SDL's offscreen driver: its events become the runtime's pointer, focus
// loss pauses, closing ends the loop, and scheduled pictures are saved.

#include <gtest/gtest.h>

#include <SDL.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "rt/Log.h"
#include "rt/Runtime.h"
#include "rt/Sprite.h"
#include "rt/window/GameWindow.h"

namespace {

namespace fs = std::filesystem;
using rt::gfx::GameWindow;

// Each test sets up its own runtime, options and empty picture folder. The tests feed hand-made
// SDL events to the window, run single frames and read the result from rt::Input or the runtime. A
// test changes `options` before Open(), which is where the window receives them. The window is a
// local of the test body, so it is destroyed before the runtime it was opened on.
class GameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL chooses its video driver when video starts, so the hint has to come before Open().
    if (std::getenv("DISPLAY") == nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // The process id keeps test processes that run side by side apart; the removal below clears
    // what an earlier process with the same id may have left.
    dir = fs::temp_directory_path() / ("splitstride-window-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    options.hidden = true;
    options.vsync = false;
    options.fpsCap = 0;
    options.screenshotDir = dir;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Returns null after recording the reason as a failure. ADD_FAILURE does not leave the test, so
  // each caller checks the pointer and returns.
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

  rt::Runtime runtime{rt::RuntimeOptions{SPLITSTRIDE_ASSETS, {}, 1, false}};
  rt::gfx::WindowOptions options;
  fs::path dir;
};

TEST_F(GameWindowTest, MouseAndTouchBecomeThePointerInCanvasUnits) {
  auto w = Open();
  if (!w) return;
  // The drawable is 540 × 960: half the canvas in each direction.
  w->HandleEvent(Button(SDL_MOUSEBUTTONDOWN, 270, 240));
  ASSERT_TRUE(w->Frame());
  EXPECT_TRUE(rt::Input::PointerDown());
  // At scale 0.5, x is 270 / 0.5 = 540, and y is (960 - 240) / 0.5 = 1440.
  EXPECT_NEAR(rt::Input::PointerPosition().x, 540, 1);
  EXPECT_NEAR(rt::Input::PointerPosition().y, 1440, 1);  // y up from the bottom
  SDL_Event right = Button(SDL_MOUSEBUTTONUP, 270, 240);
  right.button.button = SDL_BUTTON_RIGHT;  // not the pointer
  w->HandleEvent(right);
  ASSERT_TRUE(w->Frame());
  EXPECT_TRUE(rt::Input::PointerHeld());
  // The mouse has to let go first: a finger put down while the pointer is held would be no new
  // press.
  w->HandleEvent(Button(SDL_MOUSEBUTTONUP, 270, 240));
  ASSERT_TRUE(w->Frame());
  EXPECT_TRUE(rt::Input::PointerUp());

  // SDL gives finger positions as fractions of the window: 0.25 × 540 = 135 pixels, or 270 canvas
  // units, and 0.75 × 960 = 720 pixels down, which leaves 240 pixels, or 480 units, from the
  // bottom.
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
  // No key-up event was ever sent, so this release can only come from the focus loss; it reaches
  // the input with the first frame after the pause.
  ASSERT_TRUE(w->Frame());
  EXPECT_TRUE(rt::Input::PointerUp());  // the press held when the focus went was let go
  EXPECT_FALSE(rt::Input::PointerHeld());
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

TEST_F(GameWindowTest, ClosingEndsTheLoopAndPicturesAreSavedAtTheirFrame) {
  options.screenshots = {{2, dir / "shots" / "two.png"}};
  auto w = Open();
  if (!w) return;
  rt::LogCapture log;
  ASSERT_TRUE(w->Frame());
  EXPECT_FALSE(fs::exists(dir / "shots" / "two.png"));
  ASSERT_TRUE(w->Frame());
  // A PNG's first 24 bytes hold the signature (8), the first chunk's length and type (4 + 4), then
  // width and height (4 + 4).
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

  // This event goes through SDL's own queue, so Frame() has to poll it. It returns false without
  // stepping the runtime, and the count stays at 2.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(w->Frame());
  EXPECT_EQ(runtime.FrameCount(), 2u);
}

}  // namespace
