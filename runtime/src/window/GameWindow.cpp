// The desktop window: the pointer, the SDL window and its events, frame pacing, screenshots.
//
// Sections:
//   helpers: CpuSeconds, ShotFile, KeyBit, SavePng
//   the pointer: WindowPointer
//   the window: GameWindow::Impl, Open, Create, the swap interval, pause, fullscreen, the drawable size
//   keys and events: SubmitPoint, KeyDown, KeyUp, HandleEvent, QueuePointer
//   the frame: Draw, Frame, BeginDrawnFrame, Step, Pace
//   screenshots and figures: SaveScreenshot, UnsavedShots, Figures

#include "rt/window/GameWindow.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <stdexcept>
#include <thread>

#include "WindowManager.h"
#include "rt/core/Histogram.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/data/Text.h"
#include "rt/platform/SimulatedAds.h"
#include "rt/ui/Ui.h"
#include "rt/window/AdOverlayLayout.h"
#include "rt/window/CanvasFit.h"
#include "rt/window/SceneDrawer.h"
#include "rt/window/UiDrawer.h"

namespace rt::window {

// --- helpers ---

namespace {

// A frame that took longer than this (a stall, a breakpoint, a dragged window) is counted
// as this long, so that the character does not jump through what lay in between.
constexpr double kMaxFrameSeconds = 0.05;
constexpr float kFixedFrame = 1.0f / 60.0f;

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// "screenshot-YYYYMMDD-HHMMSS.png" in the folder; a second picture within the same second
// gets "-2", "-3", ... rather than replacing the first.
std::filesystem::path ShotFile(const std::filesystem::path& dir) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[64];
  std::strftime(buf, sizeof buf, "screenshot-%Y%m%d-%H%M%S", &local);
  std::filesystem::path file = dir / (std::string(buf) + ".png");
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(file, ec); ++n) file = dir / (std::string(buf) + "-" + std::to_string(n) + ".png");
  return file;
}

// The keys that work the pointer, one bit each in the window's held set.
constexpr unsigned kSpace = 1;
constexpr unsigned kEnter = 2;
constexpr unsigned kKeypadEnter = 4;

unsigned KeyBit(SDL_Keycode key) {
  switch (key) {
    case SDLK_SPACE: return kSpace;
    case SDLK_RETURN: return kEnter;
    case SDLK_KP_ENTER: return kKeypadEnter;
    default: return 0;
  }
}

}  // namespace

bool SavePng(const std::filesystem::path& file, const uint8_t* rgba, int width, int height, std::string& why) {
  // SDL only reads the pixels through the surface.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), width, height, 32, width * 4,
                                                      SDL_PIXELFORMAT_ABGR8888);
  const bool ok = s != nullptr && IMG_SavePNG(s, file.c_str()) == 0;
  if (!ok) why = SDL_GetError();
  if (s != nullptr) SDL_FreeSurface(s);
  return ok;
}

// --- the pointer -----------------------------------------------------------------------

void WindowPointer::Changed(bool wasHeld, Vector2 p) {
  bool held = Held();
  if (!wasHeld && held) m_events.push_back({PointerEvent::Kind::Down, p});
  else if (wasHeld && !held) m_events.push_back({PointerEvent::Kind::Up, p});
  m_last = p;
}

void WindowPointer::Down(Source source, Vector2 p, int64_t finger) {
  bool was = Held();
  switch (source) {
    case Source::Mouse: m_mouse = true; break;
    case Source::Key: m_key = true; break;
    case Source::Touch:
      if (m_finger) return;  // a second finger: the first one is the pointer
      m_finger = finger;
      break;
  }
  // A second source going down keeps the pointer where it is.
  Changed(was, was ? m_last : p);
}

void WindowPointer::Up(Source source, Vector2 p, int64_t finger) {
  bool was = Held();
  switch (source) {
    case Source::Mouse:
      if (!m_mouse) return;
      m_mouse = false;
      break;
    case Source::Key:
      if (!m_key) return;
      m_key = false;
      break;
    case Source::Touch:
      if (!m_finger || *m_finger != finger) return;
      m_finger.reset();
      break;
  }
  // The key has no position of its own: it lets go where the pointer is.
  Changed(was, source == Source::Key ? m_last : p);
}

void WindowPointer::Move(Source source, Vector2 p, int64_t finger) {
  bool owns = (source == Source::Mouse && m_mouse) || (source == Source::Touch && m_finger && *m_finger == finger);
  if (!owns) return;
  m_events.push_back({PointerEvent::Kind::Move, p});
  m_last = p;
}

void WindowPointer::ReleaseAll() {
  bool was = Held();
  m_mouse = m_key = false;
  m_finger.reset();
  Changed(was, m_last);
}

std::vector<PointerEvent> WindowPointer::Take() { return std::exchange(m_events, {}); }

// --- the window ------------------------------------------------------------------------

struct GameWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::unique_ptr<SceneDrawer> scene;
  std::unique_ptr<UiDrawer> ui;
  // The picture atlas's first page, made on a second context sharing the first one's objects
  // while the drawers are built and the scene loads (the software renderer zero-fills its
  // 21 MB, a good part of the first frame otherwise).
  SDL_GLContext pageContext = nullptr;
  SDL_Thread* pageMaker = nullptr;
  Texture page;

  void MakePageAhead();
  void TakePage();

  // Step 12 of the frame: the runtime draws through this.
  struct Drawing : FrameSystem {
    GameWindow* owner = nullptr;
    void Step() override { owner->Draw(); }
  } drawing;

  using Clock = std::chrono::steady_clock;
  Clock::time_point lastFrame{};
  Clock::time_point nextDue{};
  bool firstShown = false;
  double firstFrameMs = 0;
  double cpuAtFirst = 0;
  // Frame times in 0.1 ms steps up to 1 s, draw calls one by one.
  Histogram frameTenthsMs{10000};
  Histogram drawCalls{1024};
  int refreshRate = 60;
  bool vsyncOn = false;

  // The ad overlay's control under the last press, while it shows.
  int adPress = 0;  // 0 none, 1 skip, 2 close
  bool adShowing = false;
};

void GameWindow::Impl::MakePageAhead() {
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
  pageContext = SDL_GL_CreateContext(window);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  // Made current by its making; the window's own is the main thread's again.
  SDL_GL_MakeCurrent(window, context);
  if (pageContext == nullptr) return;
  // An SDL thread, so that what SDL keeps per thread (the current context) is freed when it ends.
  auto body = [](void* self) {
    Impl& d = *static_cast<Impl*>(self);
    if (SDL_GL_MakeCurrent(d.window, d.pageContext) != 0) return 0;
    d.page = UiDrawer::MakeAtlasPage();
    glFinish();  // complete before the other context samples it
    SDL_GL_MakeCurrent(d.window, nullptr);
    return 0;
  };
  pageMaker = SDL_CreateThread(body, "atlas page", this);
}

// Waits for the page and hands it to the UI drawer; its context goes.
void GameWindow::Impl::TakePage() {
  if (pageMaker != nullptr) SDL_WaitThread(pageMaker, nullptr);
  pageMaker = nullptr;
  if (ui) ui->TakeFirstPage(std::move(page));
  page = {};  // not taken: freed while the window's context is current
  if (pageContext != nullptr) SDL_GL_DeleteContext(pageContext);
  pageContext = nullptr;
}

GameWindow::GameWindow(Runtime& runtime, const WindowOptions& options)
    : m_runtime(runtime), m_options(options), m_impl(std::make_unique<Impl>()) {
  // The loop takes them in frame order.
  std::stable_sort(m_options.screenshots.begin(), m_options.screenshots.end(),
                   [](const ScheduledShot& x, const ScheduledShot& y) { return x.frame < y.frame; });
}

std::unique_ptr<GameWindow> GameWindow::Open(Runtime& runtime, const WindowOptions& options, std::string& why) {
  std::unique_ptr<GameWindow> w(new GameWindow(runtime, options));
  if (!w->Create(why)) return nullptr;
  return w;
}

namespace {

// SDL's video asks for the session bus (screensaver inhibit, input methods). With no bus
// address and no bus socket in the runtime folder, the bus library then forks a helper to
// start a bus of its own for the display, which costs the start-up milliseconds and, where
// the helper exists, leaves a bus daemon behind. A bus that is there is used as before.
void NoBusAutolaunch() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return;
  if (const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR")) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(runtimeDir) / "bus", ec)) return;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

// SDL's X11 video opens an input method for typed text, and X's own one first reads the
// locale's whole compose table (thousands of sequences, 20 to 30 ms of the start-up). The
// game reads key presses, which no compose table changes, and no typed text: an empty table,
// unless one is named already.
void NoComposeTable() { setenv("XCOMPOSEFILE", "/dev/null", 0); }

}  // namespace

bool GameWindow::Create(std::string& why) {
  // One tap is one press: SDL would otherwise also report touches as mouse clicks and
  // mouse clicks as touches.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Focus loss pauses the game; it must not also minimise a fullscreen window.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (m_options.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  NoBusAutolaunch();
  NoComposeTable();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    why = std::string("no display: ") + SDL_GetError();
    return false;
  }
  // Where no display answers SDL falls back to a driver that shows nothing: the game would
  // run unseen until killed. Those drivers only when asked for (the offscreen option, tests).
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      (asked == nullptr || std::strstr(asked, driver) == nullptr)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    why = "no display could be reached";
    return false;
  }
  // Kept loaded for the process, so that the leak checker can name what the GL libraries
  // keep (tests/lsan.supp).
  static const bool kGlKept = SDL_GL_LoadLibrary(nullptr) == 0;
  (void)kGlKept;

  std::vector<GlApi> apis;
  if (m_options.api) apis = {*m_options.api};
  else apis = {GlApi::Core33, GlApi::Es30};
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (m_options.hidden) flags |= SDL_WINDOW_HIDDEN;
  std::string tried;
  for (GlApi api : apis) {
    bool es = api == GlApi::Es30;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    m_impl->window = SDL_CreateWindow("Splitstride", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      m_options.width, m_options.height, flags);
    if (m_impl->window == nullptr) {
      why = std::string("cannot open a window: ") + SDL_GetError();
      return false;
    }
    m_impl->context = SDL_GL_CreateContext(m_impl->window);
    if (m_impl->context != nullptr) {
      m_api = api;
      break;
    }
    tried += std::string(tried.empty() ? "" : "; ") + (es ? "GLES 3.0: " : "GL 3.3 core: ") + SDL_GetError();
    SDL_DestroyWindow(m_impl->window);
    m_impl->window = nullptr;
  }
  if (m_impl->context == nullptr) {
    why = "no usable OpenGL (" + tried + ")";
    return false;
  }
  SetCurrentApi(m_api);
  SetSwapInterval();
  SDL_DisplayMode mode{};
  if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(m_impl->window), &mode) == 0 && mode.refresh_rate > 0)
    m_impl->refreshRate = mode.refresh_rate;
  // Through the same steps as F11, so that it also works without a window manager.
  if (m_options.fullscreen) SetFullscreen(true);
  SDL_GL_GetDrawableSize(m_impl->window, &m_drawableW, &m_drawableH);
  m_runtime.GetUi().SetCanvasSize(Canvas::SizeFor(m_drawableW, m_drawableH));

  m_impl->MakePageAhead();
  try {
    m_impl->scene = std::make_unique<SceneDrawer>(m_runtime);
    m_impl->ui = std::make_unique<UiDrawer>(m_runtime, m_options.fontFile);
    m_impl->ui->SetSceneDrawer(m_impl->scene.get());
  } catch (const std::exception& e) {
    why = std::string("cannot draw: ") + e.what();
    return false;
  }
  Log::Write(std::string("window: ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
             reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", " + std::to_string(m_drawableW) + "x" +
             std::to_string(m_drawableH));
  m_impl->drawing.owner = this;
  m_runtime.SetRenderer(&m_impl->drawing);
  return true;
}

GameWindow::~GameWindow() {
  if (m_impl->drawing.owner != nullptr) m_runtime.SetRenderer(nullptr);
  if (m_impl->pageContext != nullptr) m_impl->TakePage();
  // The drawers free their GL names while the context still exists.
  m_impl->ui.reset();
  m_impl->scene.reset();
  if (m_impl->context != nullptr) SDL_GL_DeleteContext(m_impl->context);
  if (m_impl->window != nullptr) SDL_DestroyWindow(m_impl->window);
  // SDL's video stays initialised until the process ends: quitting it unloads the GL
  // libraries, after which the leak checker can no longer name what they keep.
}

void GameWindow::SetSwapInterval() {
  if (!m_options.vsync) {
    SDL_GL_SetSwapInterval(0);
    m_impl->vsyncOn = false;
    return;
  }
  // Adaptive vsync lets a late frame show at once instead of waiting a whole refresh.
  m_impl->vsyncOn = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
  if (m_impl->vsyncOn) return;
  static bool reported = false;
  if (!reported) Log::Write(std::string("window: no vsync (") + SDL_GetError() + "), pacing by the clock");
  reported = true;
}

std::optional<Vector2> GameWindow::CanvasPoint(float x, float y, bool normalised) const {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(m_impl->window, &ww, &wh);
  if (ww <= 0 || wh <= 0) return std::nullopt;
  // Mouse positions are in window points, touches in 0..1; the canvas is fitted to pixels.
  float px = normalised ? x * static_cast<float>(m_drawableW) : x * static_cast<float>(m_drawableW) / static_cast<float>(ww);
  float py = normalised ? y * static_cast<float>(m_drawableH) : y * static_cast<float>(m_drawableH) / static_cast<float>(wh);
  return CanvasFit::For(m_drawableW, m_drawableH).ToCanvas(px, py, m_drawableH);
}

void GameWindow::Pause(bool paused) {
  if (paused == m_paused || m_options.fixedStep) return;
  m_paused = paused;
  // A press held while the focus went away would never see its release.
  if (paused) {
    m_pointer.ReleaseAll();
    m_keysHeld = 0;
  }
  Log::Write(paused ? "window: paused" : "window: resumed");
  if (m_onPause) m_onPause(paused);
  if (!paused) {
    SetSwapInterval();
    m_impl->lastFrame = {};  // the time away is not a frame
  }
}

bool GameWindow::Fullscreen() const {
  return m_coverFullscreen || (SDL_GetWindowFlags(m_impl->window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void GameWindow::SetFullscreen(bool on) {
  if (on == Fullscreen()) return;
  SDL_Window* window = m_impl->window;
  if (on) {
    SDL_GetWindowSize(window, &m_windowedW, &m_windowedH);
    SDL_GetWindowPosition(window, &m_windowedX, &m_windowedY);
  }
  if (on && NoWindowManager(window)) {
    // Nobody would act on the request: the window covers the display by itself.
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &bounds) != 0) {
      Log::Error(std::string("window: cannot go fullscreen: ") + SDL_GetError());
      return;
    }
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
    SDL_SetWindowSize(window, bounds.w, bounds.h);
    m_coverFullscreen = true;
  } else if (!on && m_coverFullscreen) {
    m_coverFullscreen = false;
    SDL_SetWindowBordered(window, SDL_TRUE);
    SDL_SetWindowSize(window, m_windowedW, m_windowedH);
    SDL_SetWindowPosition(window, m_windowedX, m_windowedY);
  } else {
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
      Log::Error(std::string("window: cannot change fullscreen: ") + SDL_GetError());
      return;
    }
    // The size it had before, also where the window manager would not give it back.
    if (!on && m_windowedW > 0 && m_windowedH > 0) SDL_SetWindowSize(window, m_windowedW, m_windowedH);
  }
  ReadDrawableSize();
  Log::Write(std::string("window: ") + (on ? "fullscreen, " : "windowed, ") + std::to_string(m_drawableW) + "x" +
             std::to_string(m_drawableH));
}

// Read on every size event and once a frame: some changes (fullscreen without a window
// manager) come with no event, or with one that names the size asked for, not the one got.
void GameWindow::ReadDrawableSize() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(m_impl->window, &w, &h);
  if (w <= 0 || h <= 0 || (w == m_drawableW && h == m_drawableH)) return;  // minimised, or the same
  m_drawableW = w;
  m_drawableH = h;
  m_runtime.GetUi().SetCanvasSize(Canvas::SizeFor(w, h));
}

// --- keys and events ---

// The main button shown on screen, where a tap would reach it: its centre, unless a veil,
// a panel or the ad network's overlay lies over it there.
std::optional<Vector2> GameWindow::SubmitPoint() {
  SimulatedAds* ads = SimulatedAds::Current();
  if (ads != nullptr && ads->Overlay().kind != AdOverlay::Kind::None) return std::nullopt;
  UiSystem& ui = m_runtime.GetUi();
  ui.UpdateLayouts();
  for (Widget* w : ui.Widgets()) {
    auto* button = dynamic_cast<Button*>(w);
    UiRect rect;
    if (button == nullptr || !button->Submit() || !button->PointerRect(rect) || !rect.HasArea()) continue;
    if (ui.HandlerAt(rect.Center()) == button) return rect.Center();
  }
  return std::nullopt;
}

// Space, Enter and keypad Enter press the shown main button as a tap at its centre would
// (pressed while held, clicked on release); with none shown, space holds the pointer
// outside the canvas (the feet) and Enter does nothing.
void GameWindow::KeyDown(int key) {
  using Source = WindowPointer::Source;
  const unsigned bit = KeyBit(key);
  if (bit == 0 || (m_keysHeld & bit) != 0) return;
  if (m_keysHeld != 0) {  // another key holds it already
    m_keysHeld |= bit;
    return;
  }
  if (std::optional<Vector2> at = SubmitPoint()) m_pointer.Down(Source::Key, *at);
  else if (bit == kSpace) m_pointer.Down(Source::Key, {-1, -1});
  else return;
  m_keysHeld |= bit;
}

void GameWindow::KeyUp(int key) {
  const unsigned bit = KeyBit(key);
  if (bit == 0 || (m_keysHeld & bit) == 0) return;
  m_keysHeld &= ~bit;
  if (m_keysHeld == 0) m_pointer.Up(WindowPointer::Source::Key, {-1, -1});
}

void GameWindow::HandleEvent(const SDL_Event& e) {
  using Source = WindowPointer::Source;
  switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      m_closing = true;
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      Pause(true);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      Pause(false);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          Pause(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
          Pause(false);
          break;
        case SDL_WINDOWEVENT_CLOSE:
          m_closing = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          ReadDrawableSize();
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      if (e.key.repeat != 0) break;
      if (e.key.keysym.sym == SDLK_F11) SetFullscreen(!Fullscreen());
      else if (e.key.keysym.sym == SDLK_F12) m_shotWanted = true;
      else KeyDown(e.key.keysym.sym);
      break;
    case SDL_KEYUP:
      KeyUp(e.key.keysym.sym);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
        if (auto p = CanvasPoint(static_cast<float>(e.button.x), static_cast<float>(e.button.y), false)) {
          if (e.type == SDL_MOUSEBUTTONDOWN) m_pointer.Down(Source::Mouse, *p);
          else m_pointer.Up(Source::Mouse, *p);
        }
      }
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID)
        if (auto p = CanvasPoint(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), false))
          m_pointer.Move(Source::Mouse, *p);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      if (auto p = CanvasPoint(e.tfinger.x, e.tfinger.y, true)) {
        auto finger = static_cast<int64_t>(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN) m_pointer.Down(Source::Touch, *p, finger);
        else if (e.type == SDL_FINGERUP) m_pointer.Up(Source::Touch, *p, finger);
        else m_pointer.Move(Source::Touch, *p, finger);
      }
      break;
    default:
      break;
  }
}

// The pointer's events go to the game, unless the ad network's overlay is up: then they
// work its skip and close controls and the game sees none.
void GameWindow::QueuePointer() {
  SimulatedAds* ads = SimulatedAds::Current();
  bool showing = ads != nullptr && ads->Overlay().kind != AdOverlay::Kind::None;
  if (showing && !m_impl->adShowing && m_runtime.GetInput().PointerHeld()) {
    // The game's press ends where the overlay begins (also when its release is among the
    // events the overlay takes now).
    m_runtime.GetInput().QueueUp(m_runtime.GetInput().PointerPosition());
  }
  m_impl->adShowing = showing;
  std::vector<PointerEvent> events = m_pointer.Take();
  if (!showing) {
    for (const PointerEvent& e : events) m_runtime.GetInput().Queue(e);
    return;
  }
  const Vector2 canvas = m_runtime.GetUi().CanvasSize();
  auto control = [&](Vector2 p) {
    if (AdOverlayLayout::Skip(canvas).Contains(p)) return 1;
    if (AdOverlayLayout::Close(canvas).Contains(p)) return 2;
    return 0;
  };
  for (const PointerEvent& e : events) {
    if (e.kind == PointerEvent::Kind::Down) m_impl->adPress = control(e.position);
    if (e.kind != PointerEvent::Kind::Up) continue;
    int hit = control(e.position);
    if (hit != 0 && hit == m_impl->adPress) {
      if (hit == 1) ads->PressSkip();
      else ads->PressClose();
    }
    m_impl->adPress = 0;
  }
}

// --- the frame ---

void GameWindow::Draw() {
  // A step that is not the drawn frame's last: what it would draw is never shown.
  if (!m_drawStep) return;
  m_stats.Reset();
  glViewport(0, 0, m_drawableW, m_drawableH);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(0.56f, 0.83f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The UI is laid out first: under an opaque full-window screen (the shop) the 3D view
  // would be drawn for nothing, which a software renderer pays for on every pixel.
  if (m_impl->pageContext != nullptr) m_impl->TakePage();
  m_impl->scene->Collect();
  m_impl->ui->Layout(m_drawableW, m_drawableH);
  if (!m_impl->ui->CoversWindow()) m_impl->scene->Draw(m_drawableW, m_drawableH, m_stats);
  m_impl->ui->Draw(m_drawableW, m_drawableH, m_stats);
  m_drawn = true;
}

bool GameWindow::Frame() {
  do {
    if (!Step()) return false;
  } while (m_stepsLeft > 0);
  return true;
}

// Events, the pause, and how many steps this drawn frame takes; false once closing.
bool GameWindow::BeginDrawnFrame() {
  SDL_Event e;
  while (!m_closing && SDL_PollEvent(&e) != 0) HandleEvent(e);
  // Paused: wait for the app to come back without spending the CPU.
  while (m_paused && !m_closing && SDL_WaitEventTimeout(&e, 250) != 0) HandleEvent(e);
  if (m_closing) return false;
  m_stepsLeft = 0;
  m_stepIndex = 0;
  if (m_paused) return true;
  ReadDrawableSize();

  using Clock = Impl::Clock;
  Clock::time_point now = Clock::now();
  const bool measured = m_impl->lastFrame != Clock::time_point{};
  const double seconds = measured ? std::chrono::duration<double>(now - m_impl->lastFrame).count() : 0.0;
  m_stepSeconds = kFixedFrame;
  m_stepsLeft = 1;
  if (!m_options.fixedStep) {
    if (measured) m_stepSeconds = static_cast<float>(std::clamp(seconds, 0.0, kMaxFrameSeconds));
  } else if (measured) {
    m_owedSeconds += seconds;
    int steps = static_cast<int>(m_owedSeconds / kFixedFrame);
    const bool unpaced = m_options.fpsCap == 0 && !m_impl->vsyncOn;
    if (steps == 0 && !unpaced) {
      // A display faster than 60 Hz: this frame waits for its step rather than hurrying.
      std::this_thread::sleep_for(std::chrono::duration<double>(kFixedFrame - m_owedSeconds));
      m_owedSeconds = kFixedFrame;
      now = Clock::now();
      steps = 1;
    }
    steps = std::clamp(steps, 1, kMaxStepsPerFrame);
    // What is owed beyond the steps taken is dropped: game time slows instead of jumping.
    m_owedSeconds = std::clamp(m_owedSeconds - steps * static_cast<double>(kFixedFrame), 0.0,
                               static_cast<double>(kFixedFrame));
    m_stepsLeft = steps;
  }
  if (measured && m_impl->firstShown)
    m_impl->frameTenthsMs.Add(static_cast<int>(std::chrono::duration<double, std::milli>(now - m_impl->lastFrame).count() * 10.0));
  m_impl->lastFrame = now;
  return true;
}

bool GameWindow::Step() {
  if (m_stepsLeft == 0) {
    if (!BeginDrawnFrame()) return false;
    if (m_stepsLeft == 0) return true;  // paused
  }
  if (m_stepIndex++ == 0) QueuePointer();
  --m_stepsLeft;
  // The last step of the drawn frame draws it, and so does one with a picture due.
  const uint64_t frame = m_runtime.FrameCount() + 1;
  const bool shotDue = m_nextShot < m_options.screenshots.size() && m_options.screenshots[m_nextShot].frame == frame;
  m_drawStep = m_stepsLeft == 0 || shotDue;
  m_runtime.Step(m_stepSeconds);
  if (!m_drawStep) return true;
  if (m_drawn) m_impl->drawCalls.Add(m_stats.drawCalls);

  while (m_nextShot < m_options.screenshots.size() && m_options.screenshots[m_nextShot].frame <= m_runtime.FrameCount()) {
    const ScheduledShot& shot = m_options.screenshots[m_nextShot++];
    if (shot.frame != m_runtime.FrameCount() || !SaveScreenshot(shot.file)) m_failedShots.push_back(shot);
  }
  if (m_shotWanted && m_drawn) {
    m_shotWanted = false;
    SaveScreenshot(ShotFile(m_options.screenshotDir));
  }
  SDL_GL_SwapWindow(m_impl->window);
  if (!m_impl->firstShown) {
    m_impl->firstShown = true;
    m_impl->firstFrameMs = std::chrono::duration<double, std::milli>(Impl::Clock::now() - m_options.processStart).count();
    m_impl->cpuAtFirst = CpuSeconds();
    Log::Write("window: first frame after " + std::to_string(static_cast<int>(m_impl->firstFrameMs + 0.5)) + " ms");
  }
  if (m_stepsLeft == 0) Pace();
  return true;
}

bool GameWindow::FirstFrameShown() const { return m_impl->firstShown; }

void GameWindow::Pace() {
  // By default only a backstop: where the swap waits for the display, a little above its
  // rate, so that a display a hair faster than SDL's rounded rate never loses a frame.
  int fps = m_options.fpsCap >= 0 ? m_options.fpsCap : m_impl->vsyncOn ? m_impl->refreshRate * 2 : m_impl->refreshRate;
  if (fps <= 0) return;
  using Clock = Impl::Clock;
  auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
  Clock::time_point now = Clock::now();
  if (m_impl->nextDue == Clock::time_point{} || now - m_impl->nextDue > period) m_impl->nextDue = now;
  m_impl->nextDue += period;
  if (m_impl->nextDue > now) std::this_thread::sleep_until(m_impl->nextDue);
}

// --- screenshots and figures ---

bool GameWindow::SaveScreenshot(const std::filesystem::path& file) {
  if (!m_drawn) return false;
  const int w = m_drawableW, h = m_drawableH;
  std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // GL's rows go up from the bottom; a picture's go down from the top.
  std::vector<uint8_t> top(rows.size());
  const size_t stride = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y)
    std::memcpy(&top[static_cast<size_t>(y) * stride], &rows[static_cast<size_t>(h - 1 - y) * stride], stride);
  for (size_t i = 3; i < top.size(); i += 4) top[i] = 255;
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::string why;
  const bool ok = SavePng(file, top.data(), w, h, why);
  if (ok) Log::Write("screenshot: " + file.string());
  else Log::Error("cannot save the screenshot " + file.string() + ": " + why);
  return ok;
}

std::vector<ScheduledShot> GameWindow::UnsavedShots() const {
  std::vector<ScheduledShot> unsaved = m_failedShots;
  unsaved.insert(unsaved.end(), m_options.screenshots.begin() + static_cast<ptrdiff_t>(m_nextShot),
                 m_options.screenshots.end());
  return unsaved;
}

WindowFigures GameWindow::Figures() const {
  WindowFigures f;
  f.firstFrameMs = m_impl->firstFrameMs;
  f.frames = m_runtime.FrameCount();
  const Histogram& times = m_impl->frameTenthsMs;
  if (times.total > 0) f.medianFrameMs = (times.Median() + 0.5) / 10.0;  // the bucket's middle
  if (m_impl->drawCalls.total > 0) {
    f.medianDrawCalls = m_impl->drawCalls.Median();
    f.maxDrawCalls = m_impl->drawCalls.max;
  }
  if (m_impl->firstShown && times.total > 0)
    f.cpuMsPerFrame = (CpuSeconds() - m_impl->cpuAtFirst) * 1000.0 / static_cast<double>(times.total);
  return f;
}

}  // namespace rt::window
