/*
 * Builds the GL objects the renderer draws with: shader programs, buffer and texture names, vertex
 * layouts, and mipmapped textures from encoded pictures. The chosen API is one value shared by the
 * whole file, and a Program reads it while it is constructed, so SetCurrentApi has to run before
 * the first Program if the default does not fit. Failures are reported as text, not thrown: a
 * Program keeps its error string, and TextureFromImage returns an empty Texture and fills its
 * reason. GL calls need a current context, and both texture builders leave their new texture bound
 * to GL_TEXTURE_2D.
 */
#include "rt/window/Gl.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace rt::window {

namespace {
GlApi g_api = GlApi::Core33;

// Returns a compiled shader that the caller has to delete, or 0 with the stage and the driver's
// log in error, which is left untouched on success.
GLuint Compile(GLenum kind, const std::string& source, std::string& error) {
  GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The reported length includes the closing zero and is 0 when there is no log; one zeroed byte
  // then still reads as an empty string.
  std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1));
  glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  error = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data();
  glDeleteShader(shader);
  return 0;
}
}  // namespace

GlApi CurrentApi() { return g_api; }
void SetCurrentApi(GlApi api) { g_api = api; }

// GLSL wants #version ahead of any other code, so a body must come without one. ES fragment
// shaders have no default float precision, hence the extra lines.
std::string ShaderSource(GlApi api, std::string_view body) {
  std::string out = api == GlApi::Es30 ? "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\n"
                                       : "#version 330 core\n";
  out += body;
  return out;
}

// m_id is set only after both stages compile and the link succeeds. Each early return deletes what
// was made so far, because the destructor knows only m_id.
Program::Program(std::string_view vertexBody, std::string_view fragmentBody) {
  GLuint vs = Compile(GL_VERTEX_SHADER, ShaderSource(g_api, vertexBody), m_error);
  if (vs == 0) return;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, ShaderSource(g_api, fragmentBody), m_error);
  if (fs == 0) {
    glDeleteShader(vs);
    return;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // GL only flags an attached shader and frees it along with the program, so deleting both before
  // the status check covers success and failure alike.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1));
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    m_error = std::string("link: ") + log.data();
    glDeleteProgram(program);
    return;
  }
  m_id = program;
}

Program::~Program() {
  if (m_id != 0) glDeleteProgram(m_id);
}

// The other program is left with id 0, so its destructor deletes nothing. Without the self check,
// the program would be deleted and its dead id stored again.
Program& Program::operator=(Program&& other) noexcept {
  if (this != &other) {
    if (m_id != 0) glDeleteProgram(m_id);
    m_id = std::exchange(other.m_id, 0);
    m_error = std::move(other.m_error);
  }
  return *this;
}

void DeleteBuffer(GLuint id) { glDeleteBuffers(1, &id); }
void DeleteVertexArray(GLuint id) { glDeleteVertexArrays(1, &id); }
void DeleteTexture(GLuint id) { glDeleteTextures(1, &id); }
void DeleteFramebuffer(GLuint id) { glDeleteFramebuffers(1, &id); }
void DeleteRenderbuffer(GLuint id) { glDeleteRenderbuffers(1, &id); }

namespace {
// A fresh name from one of the glGen* calls.
template <typename Name, typename Gen>
Name Generate(Gen gen) {
  GLuint id = 0;
  gen(1, &id);
  return Name(id);
}
}  // namespace

Buffer MakeBuffer() { return Generate<Buffer>(glGenBuffers); }
VertexArray MakeVertexArray() { return Generate<VertexArray>(glGenVertexArrays); }
Texture MakeTexture() { return Generate<Texture>(glGenTextures); }
Framebuffer MakeFramebuffer() { return Generate<Framebuffer>(glGenFramebuffers); }
Renderbuffer MakeRenderbuffer() { return Generate<Renderbuffer>(glGenRenderbuffers); }
Texture MakeLinearTexture() {
  Texture t = MakeTexture();
  glBindTexture(GL_TEXTURE_2D, t.Get());
  // GL's default minifying filter expects mipmaps; with a single level the texture would count as
  // incomplete and not show its picture.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

// Locations follow the order of the list, starting at 0, so the shaders must number their inputs
// the same way. The vertex array and the array buffer have to be bound beforehand.
void SetVertexInputs(GLsizei stride, std::initializer_list<VertexInput> inputs) {
  GLuint location = 0;
  for (const VertexInput& in : inputs) {
    glEnableVertexAttribArray(location);
    // Integer types are normalised: an unsigned byte of 255 reaches the shader as 1.0. Floats pass
    // unchanged.
    glVertexAttribPointer(location, in.size, in.type, in.type == GL_FLOAT ? GL_FALSE : GL_TRUE, stride,
                          BufferOffset(in.offset));
    ++location;
  }
}

std::string TakeGlErrors() {
  std::string out;
  // GL may hold several error flags and each call takes one, so the loop drains them; otherwise
  // old errors would show up in a later check.
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    if (!out.empty()) out += ", ";
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", e);
    out += buf;
  }
  return out;
}

namespace {

// The smaller levels of an RGBA picture, each halved from the one above, made here rather
// than by glGenerateMipmap: the software renderer compiles a blit program for that on the
// first picture, about 100 ms before the first frame.
void UploadSmallerLevels(const std::vector<uint8_t>& base, int w, int h) {
  std::vector<uint8_t> above = base, level;
  // Goes on until both sides are 1, since a mipmap filter needs the full chain: 5x2 is followed by
  // 2x1 and 1x1.
  for (int n = 1; w > 1 || h > 1; ++n) {
    HalveRgba(above, w, h, level);
    w = std::max(w / 2, 1);
    h = std::max(h / 2, 1);
    glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
    above.swap(level);
  }
}

}  // namespace

// Averages 2x2 blocks, channel by channel; in and out must be different vectors. An odd side loses
// its last line (width 5 reads columns 0 to 3), while a side of 1 stays 1 and the clamp reads that
// line twice.
void HalveRgba(const std::vector<uint8_t>& in, int w, int h, std::vector<uint8_t>& out) {
  const int hw = std::max(w / 2, 1), hh = std::max(h / 2, 1);
  out.resize(static_cast<size_t>(hw) * hh * 4);
  for (int y = 0; y < hh; ++y) {
    const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
    for (int x = 0; x < hw; ++x) {
      const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
      for (int k = 0; k < 4; ++k) {
        auto at = [&](int xx, int yy) { return in[(static_cast<size_t>(yy) * w + xx) * 4 + k]; };
        // The bytes add up as int, so nothing wraps, and the 2 rounds to nearest: 255, 255, 0, 0
        // gives 512 / 4 = 128.
        const int sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
        out[(static_cast<size_t>(y) * hw + x) * 4 + k] = static_cast<uint8_t>((sum + 2) / 4);
      }
    }
  }
}

Texture TextureFromImage(const void* bytes, size_t size, const TextureFormat& format, std::string& why) {
  // The 1 makes SDL_image close the stream, also when decoding fails.
  SDL_Surface* loaded = IMG_Load_RW(SDL_RWFromConstMem(bytes, static_cast<int>(size)), 1);
  if (loaded == nullptr) {
    why = IMG_GetError();
    return {};
  }
  // RGBA bytes in memory order.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(loaded);
  if (rgba == nullptr) {
    why = SDL_GetError();
    return {};
  }
  const int w = rgba->w, h = rgba->h;
  GLint maxSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  if (w > maxSide || h > maxSide) {
    why = std::to_string(w) + "x" + std::to_string(h) + " is larger than this GPU's textures";
    SDL_FreeSurface(rgba);
    return {};
  }
  const size_t stride = static_cast<size_t>(w) * 4;
  std::vector<uint8_t> px(stride * static_cast<size_t>(h));
  SDL_LockSurface(rgba);
  for (int y = 0; y < h; ++y) {
    // SDL may pad its rows, so they are copied one by one into a buffer without gaps, which is the
    // layout HalveRgba indexes.
    const auto* src = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
    uint8_t* dst = &px[static_cast<size_t>(format.bottomUp ? h - 1 - y : y) * stride];
    std::memcpy(dst, src, stride);
    if (!format.premultiply) continue;
    for (int x = 0; x < w; ++x) {
      const unsigned a = dst[x * 4 + 3];
      // Rounded product: 200 at alpha 128 gives (25600 + 127) / 255 = 100. Doing this before the
      // smaller levels are made keeps the colour of clear pixels out of their averages.
      for (int k = 0; k < 3; ++k) dst[x * 4 + k] = static_cast<uint8_t>((dst[x * 4 + k] * a + 127) / 255);
    }
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);

  Texture t = MakeTexture();
  glBindTexture(GL_TEXTURE_2D, t.Get());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  UploadSmallerLevels(px, w, h);
  // Back to GL's default, as this setting belongs to the context and would affect later uploads.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, format.wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, format.wrap);
  return t;
}

}  // namespace rt::window
