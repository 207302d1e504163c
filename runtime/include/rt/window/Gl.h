#pragma once
// Small OpenGL helpers shared by the drawers: one context kind for the process, shader
// programs built from one body for both desktop GL 3.3 core and GLES 3.0, owners of GL
// names, vertex inputs. Everything here needs the window's context current.

#include <epoxy/gl.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rt::window {

/// Which API the context speaks; decides the first lines of every shader.
enum class GlApi { Core33, Es30 };

/// The API of the current context (set by whoever made it; Core33 by default).
GlApi CurrentApi();
void SetCurrentApi(GlApi api);

/// The shader text for the API: a "#version" line (and default precisions on ES) before
/// the body. Bodies use only what both dialects share: in/out, layout(location = N) on
/// vertex inputs and the fragment output, texture(), no gl_FragColor.
std::string ShaderSource(GlApi api, std::string_view body);

/// A linked program from a vertex and a fragment body. A shader that does not compile or
/// link leaves it empty (Id() == 0) with the driver's message in Error().
class Program {
 public:
  Program() = default;
  Program(std::string_view vertexBody, std::string_view fragmentBody);
  ~Program();
  Program(Program&& other) noexcept : m_id(std::exchange(other.m_id, 0)), m_error(std::move(other.m_error)) {}
  Program& operator=(Program&& other) noexcept;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  GLuint Id() const { return m_id; }
  explicit operator bool() const { return m_id != 0; }
  const std::string& Error() const { return m_error; }
  /// The location of a uniform (-1 when the program has none of that name).
  GLint Uniform(const char* name) const { return glGetUniformLocation(m_id, name); }

 private:
  GLuint m_id = 0;
  std::string m_error;
};

/// Owns one GL object name and deletes it with the matching call.
template <void (*Delete)(GLuint)>
class GlName {
 public:
  GlName() = default;
  explicit GlName(GLuint id) : m_id(id) {}
  ~GlName() { Reset(); }
  GlName(GlName&& o) noexcept : m_id(std::exchange(o.m_id, 0)) {}
  GlName& operator=(GlName&& o) noexcept {
    if (this != &o) {
      Reset();
      m_id = std::exchange(o.m_id, 0);
    }
    return *this;
  }
  GlName(const GlName&) = delete;
  GlName& operator=(const GlName&) = delete;
  GLuint Get() const { return m_id; }
  explicit operator bool() const { return m_id != 0; }
  void Reset() {
    if (m_id != 0) Delete(m_id);
    m_id = 0;
  }

 private:
  GLuint m_id = 0;
};

void DeleteBuffer(GLuint id);
void DeleteVertexArray(GLuint id);
void DeleteTexture(GLuint id);
void DeleteFramebuffer(GLuint id);
void DeleteRenderbuffer(GLuint id);

using Buffer = GlName<DeleteBuffer>;
using VertexArray = GlName<DeleteVertexArray>;
using Texture = GlName<DeleteTexture>;
using Framebuffer = GlName<DeleteFramebuffer>;
using Renderbuffer = GlName<DeleteRenderbuffer>;

/// A fresh buffer / vertex array / texture / framebuffer / renderbuffer name.
Buffer MakeBuffer();
VertexArray MakeVertexArray();
Texture MakeTexture();
Framebuffer MakeFramebuffer();
Renderbuffer MakeRenderbuffer();
/// A 2D texture that samples linearly and clamps at its edges (the glyph atlas, a camera's
/// picture); left bound to GL_TEXTURE_2D so the caller can go on setting it up.
Texture MakeLinearTexture();

/// A byte offset into the bound buffer, as the vertex-input and draw calls take it.
inline const void* BufferOffset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

/// One vertex input: `size` components at `offset` bytes into a vertex, floats or bytes
/// read as 0..1 (GL_UNSIGNED_BYTE).
struct VertexInput {
  GLint size;
  size_t offset;
  GLenum type = GL_FLOAT;
};

/// Enables inputs 0, 1, ... of the bound vertex array, in the order given, each read from
/// the bound GL_ARRAY_BUFFER in vertices of `stride` bytes.
void SetVertexInputs(GLsizei stride, std::initializer_list<VertexInput> inputs);

/// The GL errors raised since the last call, as text ("" when none); clears them.
std::string TakeGlErrors();

/// How a picture becomes a texture.
struct TextureFormat {
  /// Rows from the bottom up, where a mesh's v = 0 is (sprites keep the picture's order).
  bool bottomUp = false;
  /// Colours multiplied by alpha, for a premultiplied blend.
  bool premultiply = false;
  /// GL_REPEAT or GL_CLAMP_TO_EDGE on both axes.
  GLint wrap = GL_CLAMP_TO_EDGE;
};

/// The next mip level of a w × h RGBA picture (each side halved, at least 1; 2 × 2 texels
/// averaged) into `out`. No GL: the levels are made on the CPU.
void HalveRgba(const std::vector<uint8_t>& in, int w, int h, std::vector<uint8_t>& out);

/// A mipmapped RGBA texture from the bytes of an image file (PNG), or none with the reason
/// in `why` (not decodable, larger than this GPU's textures). Leaves the unpack alignment 4.
Texture TextureFromImage(const void* bytes, size_t size, const TextureFormat& format, std::string& why);

}  // namespace rt::window
