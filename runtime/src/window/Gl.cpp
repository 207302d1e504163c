#include "rt/window/Gl.h"

#include <cstdio>
#include <vector>

namespace rt::gfx {

namespace {
GlApi g_api = GlApi::Core33;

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
  std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1));
  glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  error = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data();
  glDeleteShader(shader);
  return 0;
}
}  // namespace

GlApi CurrentApi() { return g_api; }
void SetCurrentApi(GlApi api) { g_api = api; }

std::string ShaderSource(GlApi api, std::string_view body) {
  std::string out = api == GlApi::Es30 ? "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\n"
                                       : "#version 330 core\n";
  out += body;
  return out;
}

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

Buffer MakeBuffer() {
  GLuint id = 0;
  glGenBuffers(1, &id);
  return Buffer(id);
}
VertexArray MakeVertexArray() {
  GLuint id = 0;
  glGenVertexArrays(1, &id);
  return VertexArray(id);
}
Texture MakeTexture() {
  GLuint id = 0;
  glGenTextures(1, &id);
  return Texture(id);
}

std::string TakeGlErrors() {
  std::string out;
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    if (!out.empty()) out += ", ";
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", e);
    out += buf;
  }
  return out;
}

}  // namespace rt::gfx
