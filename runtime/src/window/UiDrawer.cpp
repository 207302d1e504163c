#include "rt/window/UiDrawer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rt/Log.h"
#include "rt/Runtime.h"
#include "rt/Sprite.h"
#include "rt/window/Gl.h"
#include "rt/window/GlyphCache.h"
#include "rt/window/SceneDrawer.h"
#include "rt/window/UiBatch.h"
#include "rt/window/UiBuilder.h"

namespace rt::gfx {

namespace {

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Pixels to clip space; the rounded shape's coverage from its signed distance, so panels
// get smooth corners and edges while glyphs and sprites (inside a shape of their own size)
// are fully covered. Colours are blended premultiplied.
constexpr const char* kVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec3 aShape;
layout(location = 4) in vec4 aColor;
uniform vec2 uViewport;
out vec2 vUv;
out vec2 vLocal;
out vec3 vShape;
out vec4 vColor;
void main() {
  vUv = aUv;
  vLocal = aLocal;
  vShape = aShape;
  vColor = vec4(aColor.rgb * aColor.a, aColor.a);
  gl_Position = vec4(aPos / uViewport * 2.0 - 1.0, 0.0, 1.0);
}
)";
constexpr const char* kFragment = R"(
uniform sampler2D uTexture;
in vec2 vUv;
in vec2 vLocal;
in vec3 vShape;
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
  vec2 q = abs(vLocal) - vShape.xy + vec2(vShape.z);
  float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
  float cover = clamp(0.5 - d, 0.0, 1.0);
  fragColor = texture(uTexture, vUv) * vColor * cover;
}
)";

}  // namespace

struct UiDrawer::Impl final : UiSpriteTextures {
  Impl(Runtime& rt, const std::filesystem::path& fontFile)
      : runtime(rt), glyphs({fontFile, kDefaultFont}), builder(&glyphs, this, 0) {}

  uint32_t TextureOf(const Sprite& sprite) override {
    const std::string& key = sprite.File().native();
    auto it = sprites.find(key);
    if (it != sprites.end()) return it->second.Get();
    if (failed.count(key)) return 0;
    Texture t = Decode(sprite);
    if (!t) {
      failed.insert(key);
      return 0;
    }
    return sprites.emplace(key, std::move(t)).first->second.Get();
  }

  uint32_t CameraTextureOf(std::string_view name, int widthPx, int heightPx) override {
    return scene ? scene->TargetTexture(name, widthPx, heightPx) : 0;
  }

  Texture Decode(const Sprite& sprite) {
    // The loader found the file below the assets folder already.
    std::ifstream in(sprite.File(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why = "cannot be read";
    Texture t;
    if (in) t = TextureFromImage(bytes.data(), bytes.size(), {false, true, GL_CLAMP_TO_EDGE}, why);
    if (!t) Log::Error("sprite " + sprite.Path() + ": cannot be decoded: " + why);
    return t;
  }

  // Sends the atlas rows that changed (all of it after a growth).
  void UploadAtlas() {
    GlyphAtlas& atlas = glyphs.Atlas();
    glBindTexture(GL_TEXTURE_2D, atlasTexture.Get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (atlasSide != atlas.Side()) {
      atlasSide = atlas.Side();
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlasSide, atlasSide, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.Pixels().data());
    } else if (atlas.DirtyFirst() != atlas.DirtyLast()) {
      const int first = atlas.DirtyFirst();
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, atlasSide, atlas.DirtyLast() - first, GL_RED, GL_UNSIGNED_BYTE,
                      atlas.Pixels().data() + static_cast<size_t>(first) * atlasSide);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    atlas.MarkUploaded();
  }

  void EnsureIndices(uint32_t quads) {
    if (quads <= indexQuads) return;
    uint32_t n = std::max(quads, indexQuads * 2);
    n = std::max(n, 1024u);
    std::vector<uint32_t> idx(static_cast<size_t>(n) * 6);
    for (uint32_t q = 0; q < n; ++q) {
      const uint32_t v = q * 4;
      const uint32_t quad[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
      std::copy(quad, quad + 6, &idx[static_cast<size_t>(q) * 6]);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.Get());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    indexQuads = n;
  }

  Runtime& runtime;
  SceneDrawer* scene = nullptr;
  GlyphCache glyphs;
  UiBuilder builder;
  UiBatch batch;
  Program program;
  GLint uViewport = -1;
  VertexArray vao;
  Buffer vertices;
  Buffer indices;
  size_t vertexBytes = 0;  // capacity of the vertex buffer
  uint32_t indexQuads = 0;
  Texture atlasTexture;
  int atlasSide = 0;  // of the texture as last sent
  std::unordered_map<std::string, Texture> sprites;
  std::unordered_set<std::string> failed;
};

UiDrawer::UiDrawer(Runtime& runtime, std::filesystem::path fontFile)
    : m_impl(std::make_unique<Impl>(runtime, fontFile)) {
  Impl& m = *m_impl;
  m.program = Program(kVertex, kFragment);
  if (!m.program) throw std::runtime_error("UI shader: " + m.program.Error());
  m.uViewport = m.program.Uniform("uViewport");
  // One texture unit for every draw; the program keeps it.
  glUseProgram(m.program.Id());
  glUniform1i(m.program.Uniform("uTexture"), 0);
  glUseProgram(0);
  IMG_Init(IMG_INIT_PNG);

  m.atlasTexture = MakeLinearTexture();
  // Coverage in one channel, read as premultiplied white.
  for (GLenum c : {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B, GL_TEXTURE_SWIZZLE_A})
    glTexParameteri(GL_TEXTURE_2D, c, GL_RED);
  m.UploadAtlas();
  glBindTexture(GL_TEXTURE_2D, 0);
  m.builder = UiBuilder(&m.glyphs, &m, m.atlasTexture.Get());

  m.vao = MakeVertexArray();
  m.vertices = MakeBuffer();
  m.indices = MakeBuffer();
  glBindVertexArray(m.vao.Get());
  glBindBuffer(GL_ARRAY_BUFFER, m.vertices.Get());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices.Get());
  const GLsizei stride = sizeof(UiVertex);
  auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(UiVertex, lx)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(UiVertex, hx)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(UiVertex, color)));
  m.EnsureIndices(1024);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

UiDrawer::~UiDrawer() = default;

void UiDrawer::SetSceneDrawer(SceneDrawer* scene) { m_impl->scene = scene; }

void UiDrawer::Draw(int widthPx, int heightPx, FrameStats& stats) {
  Impl& m = *m_impl;
  m.builder.Build(m.runtime, widthPx, heightPx, m.batch);
  // The pictures the camera images asked for while the UI was laid out, before they show.
  if (m.scene) m.scene->DrawTargets(stats);
  const uint32_t quads = m.batch.Quads();
  if (quads == 0) return;

  m.UploadAtlas();
  glViewport(0, 0, widthPx, heightPx);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(m.program.Id());
  glUniform2f(m.uViewport, static_cast<float>(std::max(widthPx, 1)), static_cast<float>(std::max(heightPx, 1)));
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(m.vao.Get());
  m.EnsureIndices(quads);

  // One buffer for the frame: orphaned, then filled, so the driver need not wait for the
  // last frame's draws.
  const std::vector<UiVertex>& v = m.batch.Vertices();
  const size_t bytes = v.size() * sizeof(UiVertex);
  glBindBuffer(GL_ARRAY_BUFFER, m.vertices.Get());
  if (bytes > m.vertexBytes) m.vertexBytes = std::max(bytes, m.vertexBytes * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertexBytes), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), v.data());

  for (const UiDraw& d : m.batch.Draws()) {
    glBindTexture(GL_TEXTURE_2D, d.texture);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.quads * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<size_t>(d.firstQuad) * 6 * sizeof(uint32_t)));
    ++stats.drawCalls;
  }
  stats.uiQuads += static_cast<int>(quads);

  // Back to the frame's convention for whoever draws next.
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
  glDisable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}

}  // namespace rt::gfx
