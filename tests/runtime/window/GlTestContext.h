#pragma once
// A hidden SDL window with a GL context for drawing tests: SDL's offscreen video driver
// (EGL on Mesa's software renderer) unless a display is set. A test that cannot get a
// context skips itself.

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rt/window/Gl.h"

namespace wintest {

class GlTestContext {
 public:
  /// A w × h window with a context of that API; Ok() says whether it worked.
  GlTestContext(int width, int height, rt::window::GlApi api = rt::window::GlApi::Core33);
  ~GlTestContext();
  GlTestContext(const GlTestContext&) = delete;
  GlTestContext& operator=(const GlTestContext&) = delete;

  bool Ok() const { return m_context != nullptr; }
  const std::string& Why() const { return m_why; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }

  /// The back buffer as RGBA rows, top row first.
  std::vector<uint8_t> ReadPixels() const;
  /// The pixel at (x, y) from the top left of ReadPixels' image.
  static uint32_t At(const std::vector<uint8_t>& rgba, int width, int x, int y);
  /// Saves ReadPixels' image as a PNG (to look at a failing test).
  bool SavePng(const std::string& file) const;

 private:
  SDL_Window* m_window = nullptr;
  SDL_GLContext m_context = nullptr;
  std::string m_why;
  int m_width = 0;
  int m_height = 0;
};

/// A pixel's colour, 0..255 a channel (alpha left out).
struct Rgb {
  int r, g, b;
};
/// The colour at (x, y) from the top left of ReadPixels' image.
Rgb RgbAt(const std::vector<uint8_t>& rgba, int width, int x, int y);

/// Expects the state every drawer leaves for the next: depth test and writes on, blending,
/// face culling and the scissor off, the viewport the whole w × h window.
void ExpectFrameConvention(int width, int height);

}  // namespace wintest

namespace wintest {
/// No display to draw on (DISPLAY unset or empty): tests then ask for SDL's offscreen driver.
bool NoDisplay();
}  // namespace wintest

/// Skips the test when no GL context can be made here.
#define WINTEST_NEED_GL(ctx)                                      \
  do {                                                            \
    if (!(ctx).Ok()) GTEST_SKIP() << "no GL context: " << (ctx).Why(); \
  } while (0)
