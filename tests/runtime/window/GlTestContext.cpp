/*
 * Gives a drawing test a hidden window with a current GL context, then reads back what was drawn.
 * The constructor stops at the first SDL call that fails and keeps its error, so a test checks
 * Ok() before it touches GL. ReadPixels turns the picture top row first, and the pixel lookups and
 * SavePng count on that order. The API choice is shared by the whole process, so it is set with
 * the context and put back when the context goes.
 */
#include "GlTestContext.h"

#include "rt/window/GameWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace wintest {

bool NoDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display == nullptr || *display == '\0';
}

GlTestContext::GlTestContext(int width, int height, rt::window::GlApi api) : m_width(width), m_height(height) {
  // The hint has to come before the video subsystem starts, since SDL picks its driver there.
  if (NoDisplay()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    m_why = SDL_GetError();
    return;
  }
  // One extra load keeps the GL library in for the process, so that the leak checker can
  // still name what it allocated (tests/lsan.supp).
  static const bool kGlKept = SDL_GL_LoadLibrary(nullptr) == 0;
  (void)kGlKept;
  bool es = api == rt::window::GlApi::Es30;
  // SDL reads these attributes when it makes the window and the context, so they are set before
  // both. Es30 asks for ES 3.0, Core33 for core 3.3.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  m_window = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (m_window == nullptr) {
    m_why = SDL_GetError();
    return;
  }
  m_context = SDL_GL_CreateContext(m_window);
  if (m_context == nullptr) {
    m_why = SDL_GetError();
    return;
  }
  rt::window::SetCurrentApi(api);
  glViewport(0, 0, width, height);
}

GlTestContext::~GlTestContext() {
  if (m_context != nullptr) SDL_GL_DeleteContext(m_context);
  if (m_window != nullptr) SDL_DestroyWindow(m_window);
  rt::window::SetCurrentApi(rt::window::GlApi::Core33);
  // SDL's video stays up for the process: quitting it unloads the GL libraries, whose
  // allocations the leak checker could then no longer name (tests/lsan.supp).
}

std::vector<uint8_t> GlTestContext::ReadPixels() const {
  std::vector<uint8_t> rows(static_cast<size_t>(m_width) * m_height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  std::vector<uint8_t> flipped(rows.size());
  size_t stride = static_cast<size_t>(m_width) * 4;
  // GL hands over the bottom row first: at height 16, row 0 of the result is row 15 as read.
  for (int y = 0; y < m_height; ++y)
    std::memcpy(&flipped[static_cast<size_t>(y) * stride], &rows[static_cast<size_t>(m_height - 1 - y) * stride], stride);
  return flipped;
}

// Packs red into the top byte and alpha into the lowest, so opaque red is 0xFF0000FF. At width 16,
// (2, 1) starts at byte (16 + 2) * 4 = 72. The caller keeps x and y inside the image.
uint32_t GlTestContext::At(const std::vector<uint8_t>& rgba, int width, int x, int y) {
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

Rgb RgbAt(const std::vector<uint8_t>& rgba, int width, int x, int y) {
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2]};
}

bool GlTestContext::SavePng(const std::string& file) const {
  std::vector<uint8_t> px = ReadPixels();
  std::string why;
  return rt::window::SavePng(file, px.data(), m_width, m_height, why);
}

void ExpectFrameConvention(int width, int height) {
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  // Starts false, so a query that writes nothing fails the check.
  GLboolean depthWrite = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
  EXPECT_EQ(depthWrite, GL_TRUE);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], width);
  EXPECT_EQ(viewport[3], height);
}

}  // namespace wintest
