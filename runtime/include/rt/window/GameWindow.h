#pragma once
// The game's window: an SDL window with a GL context, the pointer from the mouse, touches
// and the keys, pausing when the app loses focus, frame pacing, fullscreen and the canvas
// that follows the window's shape, and screenshots. Each Frame() steps the runtime (once, or in
// fixed-step runs as often as real time asks) and shows what its last drawing step drew.
// Details in docs/window.md.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rt/core/Input.h"
#include "rt/window/FrameStats.h"
#include "rt/window/Gl.h"

union SDL_Event;

namespace rt {
class Runtime;
}

namespace rt::window {

/// A picture to take after a given frame has been drawn.
struct ScheduledShot {
  uint64_t frame = 0;
  std::filesystem::path file;
};

struct WindowOptions {
  /// Window size in screen points (portrait by default).
  int width = 540;
  int height = 960;
  bool fullscreen = false;
  /// Swap in step with the display (adaptive where the driver allows it).
  bool vsync = true;
  /// Frames per second at most: 0 for no cap, below 0 for the display's refresh rate (a
  /// backstop where vsync does not block, as under Xvfb).
  int fpsCap = -1;
  /// Steps of 1/60 s of game time whatever the wall clock says: scripted and recorded runs
  /// and screenshots then show the same moments on every machine (and headless). A drawn
  /// frame takes as many steps as real time asks for, up to kMaxStepsPerFrame (the rest is
  /// dropped: game time slows rather than jumps); without vsync and with no fps cap it
  /// takes at least one, as fast as it goes. Such runs never pause.
  bool fixedStep = false;
  /// Not shown on screen (tests).
  bool hidden = false;
  /// Drawn with no display at all (SDL's offscreen driver, through EGL): for pictures.
  /// Without it a window that finds no display is refused rather than run unseen.
  bool offscreen = false;
  /// Only this API; none tries GL 3.3 core first, then GLES 3.0.
  std::optional<GlApi> api;
  /// Where F12 puts its pictures.
  std::filesystem::path screenshotDir;
  /// Pictures to take at given frames.
  std::vector<ScheduledShot> screenshots;
  /// Font for the UI; empty: the system's DejaVu Sans Bold.
  std::filesystem::path fontFile;
  /// When the process started, for the time to the first frame.
  std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();
};

/// Writes a picture as a PNG: `rgba` holds its rows from the top, 4 bytes a pixel. False
/// with the reason in `why` when it cannot (the folder must exist).
bool SavePng(const std::filesystem::path& file, const uint8_t* rgba, int width, int height, std::string& why);

/// Turns the window's mouse button 0, first touch and keys (space, Enter) into the one
/// pointer: it is held while any of them is, goes down when the first one does and up when
/// the last one lets go. Positions are canvas units.
class WindowPointer {
 public:
  enum class Source { Mouse, Touch, Key };
  /// A source goes down at p; a touch names its finger (other fingers are ignored while
  /// the first one is down).
  void Down(Source source, Vector2 p, int64_t finger = 0);
  void Up(Source source, Vector2 p, int64_t finger = 0);
  /// The mouse or the first finger moved (only reported while held).
  void Move(Source source, Vector2 p, int64_t finger = 0);
  /// Everything lets go at once (focus lost, an overlay took the screen).
  void ReleaseAll();
  bool Held() const { return m_mouse || m_key || m_finger.has_value(); }
  /// Moves the events made so far out.
  std::vector<PointerEvent> Take();

 private:
  void Changed(bool wasHeld, Vector2 p);
  bool m_mouse = false;
  bool m_key = false;
  std::optional<int64_t> m_finger;
  Vector2 m_last{-1, -1};
  std::vector<PointerEvent> m_events;
};

/// How the window's frames went, for the log and the figures.
struct WindowFigures {
  /// Process start to the first frame on screen.
  double firstFrameMs = 0;
  uint64_t frames = 0;
  /// Median wall time between frames (frames after the first).
  double medianFrameMs = 0;
  /// Process CPU time per frame (all threads: Mesa's software renderer works on several).
  double cpuMsPerFrame = 0;
  /// Median draw calls per frame.
  int medianDrawCalls = 0;
  int maxDrawCalls = 0;
};

class GameWindow {
 public:
  /// Opens the window and its context and attaches the drawing step to the runtime.
  /// Null, with the reason in `why`, when there is no display or no usable GL.
  static std::unique_ptr<GameWindow> Open(Runtime& runtime, const WindowOptions& options, std::string& why);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  /// Fixed-step runs take at most this many steps per drawn frame.
  static constexpr int kMaxStepsPerFrame = 4;

  /// One drawn frame: events, then (unless paused) its runtime steps, the last drawn and
  /// shown, then the pacing wait. False once the window is closing; nothing is stepped then.
  bool Frame();
  /// One runtime step: the first step of a drawn frame reads the events (the pointer and
  /// keys belong to it), the last one draws and shows the frame and waits for the next.
  /// Without the fixed step every drawn frame is one step. False once the window is closing.
  bool Step();
  /// Asked to close (the window's close button, the app ending).
  bool Closing() const { return m_closing; }
  /// Paused: focus lost or in the background; time stops.
  bool Paused() const { return m_paused; }
  /// The first frame has been swapped onto the screen.
  bool FirstFrameShown() const;

  /// Called with true when the game pauses and false when it resumes (the music).
  void SetPauseListener(std::function<void(bool paused)> listener) { m_onPause = std::move(listener); }

  /// Saves the last drawn frame as a PNG (folders made as needed); logged either way.
  /// Call it between the drawing and the swap (the loop does): after the swap the back
  /// buffer holds nothing defined.
  bool SaveScreenshot(const std::filesystem::path& file);
  /// Scheduled pictures not saved so far: their frame has not come, or the file could not
  /// be written.
  std::vector<ScheduledShot> UnsavedShots() const;
  /// The cost of the last drawn frame.
  const FrameStats& LastStats() const { return m_stats; }
  WindowFigures Figures() const;
  /// The API of the context in use.
  GlApi Api() const { return m_api; }
  /// Drawable size in pixels.
  int DrawableWidth() const { return m_drawableW; }
  int DrawableHeight() const { return m_drawableH; }
  /// Fullscreen now (F11, --fullscreen).
  bool Fullscreen() const;
  /// Into or out of fullscreen; out of it the window gets back the size it had before.
  void SetFullscreen(bool on);

  /// Handles one SDL event as the loop does (tests feed events here).
  void HandleEvent(const SDL_Event& event);

 private:
  struct Impl;
  GameWindow(Runtime& runtime, const WindowOptions& options);
  bool Create(std::string& why);
  void SetSwapInterval();
  void Pause(bool paused);
  void Draw();
  void Pace();
  bool BeginDrawnFrame();
  void ReadDrawableSize();
  void KeyDown(int key);
  void KeyUp(int key);
  std::optional<Vector2> SubmitPoint();
  void QueuePointer();
  std::optional<Vector2> CanvasPoint(float x, float y, bool normalised) const;

  Runtime& m_runtime;
  WindowOptions m_options;
  std::unique_ptr<Impl> m_impl;
  GlApi m_api = GlApi::Core33;
  WindowPointer m_pointer;
  FrameStats m_stats;
  std::function<void(bool)> m_onPause;
  bool m_closing = false;
  bool m_paused = false;
  bool m_drawn = false;
  // Steps of the drawn frame under way still to run, and whether this step draws.
  int m_stepsLeft = 0;
  int m_stepIndex = 0;
  bool m_drawStep = true;
  float m_stepSeconds = 1.0f / 60.0f;
  // Real time not yet stepped in the fixed-step mode, under one step.
  double m_owedSeconds = 0;
  int m_drawableW = 0;
  int m_drawableH = 0;
  size_t m_nextShot = 0;
  std::vector<ScheduledShot> m_failedShots;
  // F12 was pressed: the next drawn frame is saved before it is shown.
  bool m_shotWanted = false;
  // The keys that hold the pointer now (space, Enter, keypad Enter), one bit each.
  unsigned m_keysHeld = 0;
  // The window's size and place before fullscreen, given back when leaving it.
  int m_windowedW = 0;
  int m_windowedH = 0;
  int m_windowedX = 0;
  int m_windowedY = 0;
  // Fullscreen done by covering the display (no window manager to ask).
  bool m_coverFullscreen = false;
};

}  // namespace rt::window
