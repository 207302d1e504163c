#include "rt/window/SceneDrawer.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "rt/Assets.h"
#include "rt/Log.h"
#include "rt/Mesh.h"
#include "rt/Render.h"
#include "rt/Runtime.h"
#include "rt/window/Gl.h"
#include "rt/window/SceneBatch.h"
#include "rt/window/SceneView.h"

namespace rt::gfx {

namespace {

// Meshes: the instance's affine rows carry the world matrix; the normal goes through its
// cofactor (the inverse transpose up to scale), so stretched primitives keep true normals.
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iRow0;
layout(location = 4) in vec4 iRow1;
layout(location = 5) in vec4 iRow2;
layout(location = 6) in vec4 iColor;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec4 p = vec4(aPos, 1.0);
  vec3 world = vec3(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p));
  vec3 a = vec3(iRow0.x, iRow1.x, iRow2.x);
  vec3 b = vec3(iRow0.y, iRow1.y, iRow2.y);
  vec3 c = vec3(iRow0.z, iRow1.z, iRow2.z);
  vec3 bc = cross(b, c);
  float flip = dot(a, bc) < 0.0 ? -1.0 : 1.0;
  vNormal = (aNormal.x * bc + aNormal.y * cross(c, a) + aNormal.z * cross(a, b)) * flip;
  vWorld = world;
  vUv = aUv;
  vColor = iColor;
  gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// One sun with a sky/ground ambient, a faint rim so that shapes stand off a background of
// their own colour, and distance fog into the camera's clear colour.
constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec3 uCameraPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec4 uFogColor;
uniform vec2 uFog;
uniform float uOpaque;
layout(location = 0) out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec4 base = texture(uTexture, vUv) * vColor;
  vec3 toCamera = uCameraPos - vWorld;
  float dist = length(toCamera);
  vec3 v = toCamera / max(dist, 1e-4);
  vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
  vec3 lit = base.rgb * (ambient + uSunColor * max(dot(n, uSunDir), 0.0));
  float rim = 1.0 - max(dot(n, v), 0.0);
  lit += vec3(0.12) * rim * rim * rim;
  float fog = clamp((dist - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
  fog = fog * fog * (3.0 - 2.0 * fog);
  // Towards the clear colour, its alpha included (1 in the window, maybe 0 in a target
  // texture). Opaque pieces are written premultiplied; blended ones go through a blend
  // that premultiplies them.
  float alpha = mix(1.0, uFogColor.a, fog);
  if (uOpaque > 0.5) fragColor = vec4(mix(lit, uFogColor.rgb * uFogColor.a, fog), alpha);
  else fragColor = vec4(mix(lit, uFogColor.rgb, fog), base.a * alpha);
}
)";

// Trails and particles: world-space vertices built facing the camera on the CPU.
constexpr const char* kEffectVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec4 vColor;
out vec2 vUv;
void main() {
  vWorld = aPos;
  vColor = aColor;
  vUv = aUv;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// uRound 1: a particle, soft and round (stretched along its flight) with a white core and
// a more saturated halo, so that the pale effect colours still stand off the bright sky and
// road; 0: a ribbon, soft across its width.
constexpr const char* kEffectFragment = R"(
in vec3 vWorld;
in vec4 vColor;
in vec2 vUv;
uniform float uRound;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFog;
layout(location = 0) out vec4 fragColor;
void main() {
  vec2 p = vUv * 2.0 - 1.0;
  float edge = mix(abs(p.y), length(p), uRound);
  float alpha = vColor.a * (1.0 - smoothstep(mix(0.35, 0.25, uRound), 1.0, edge));
  if (alpha < 0.004) discard;
  float luma = dot(vColor.rgb, vec3(0.299, 0.587, 0.114));
  vec3 halo = clamp(mix(vec3(luma), vColor.rgb, 1.0 + 0.8 * uRound), 0.0, 1.0);
  vec3 c = mix(halo, vec3(1.0), uRound * 0.7 * (1.0 - smoothstep(0.0, 0.45, edge)));
  float fog = clamp((length(uCameraPos - vWorld) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
  fragColor = vec4(mix(c, uFogColor, fog), alpha * (1.0 - fog));
}
)";

// The light: from above, a little from the front-left of the road's forward, so that the
// faces the camera sees (looking along +Z) are lit and the left sides a little more.
const Vector3 kSunDirection = glm::normalize(Vector3(-0.35f, 0.8f, -0.6f));
constexpr float kSunColor[3] = {0.50f, 0.49f, 0.46f};
constexpr float kSkyAmbient[3] = {0.54f, 0.56f, 0.61f};
constexpr float kGroundAmbient[3] = {0.50f, 0.48f, 0.46f};

// GPU meshes not drawn for this many frames (or whose mesh is gone) are freed.
constexpr uint64_t kFreeAfterFrames = 300;
// Target textures not asked for in this many frames are freed: a shop closed for a few
// seconds gives its preview's memory back.
constexpr uint64_t kFreeTargetsAfterFrames = 180;

struct MeshVertex {
  float position[3];
  float normal[3];
  float uv[2];
};

struct GpuMesh {
  std::weak_ptr<const Mesh> source;
  uint64_t version = 0;
  VertexArray vao;
  Buffer vertices;
  Buffer indices;
  GLsizei indexCount = 0;
  GLenum indexType = GL_UNSIGNED_SHORT;
  uint64_t lastUsed = 0;
};

struct TextureSlot {
  Texture texture;
  bool tried = false;
};

// An offscreen picture: colour texture (RGBA8, premultiplied) and depth, sized on demand.
struct Target {
  Texture colour;
  Renderbuffer depth;
  Framebuffer fbo;
  int width = 0, height = 0;  // of the storage
  int wantW = 0, wantH = 0;   // asked for this frame
  bool wanted = false;
  bool broken = false;  // the driver refused the framebuffer: logged once, drawn as nothing
  uint64_t lastUsed = 0;
};

void* Offset(size_t bytes) { return reinterpret_cast<void*>(bytes); }

}  // namespace

struct SceneDrawer::Impl {
  explicit Impl(Runtime& r) : runtime(r) {}

  Runtime& runtime;
  Program meshProgram;
  Program effectProgram;
  struct {
    GLint viewProj, cameraPos, fogColor, fog, opaque;
  } mu{};
  struct {
    GLint viewProj, round, cameraPos, fogColor, fog;
  } eu{};
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  Buffer instanceBuffer;
  VertexArray effectVao;
  Buffer effectBuffer;
  Texture white;
  std::vector<TextureSlot> textures;
  SceneCollector collector;
  std::map<std::string, Target, std::less<>> targets;
  std::vector<std::pair<const std::string*, Target*>> wanted;  // this frame's, in the order asked
  GLint maxTargetSide = 0;
  std::vector<MeshVertex> scratchVertices;
  std::vector<uint32_t> scratchIndices32;
  std::vector<uint16_t> scratchIndices16;
  uint64_t frame = 0;

  void BuildPrograms();
  GpuMesh& Upload(const std::shared_ptr<const Mesh>& mesh);
  GLuint TextureFor(uint32_t index);
  void FreeUnused();
  bool Resize(Target& t, const std::string& name);
  // Into a target texture the clear keeps its alpha and colours are premultiplied.
  void DrawCamera(const Camera& camera, const PixelRect& rect, bool target, FrameStats& stats);
  // Both fade into the camera's clear colour.
  void DrawMeshes(const CameraView& view, const Color& fog, FrameStats& stats);
  void DrawEffects(const CameraView& view, const Color& fog, FrameStats& stats);
};

void SceneDrawer::Impl::BuildPrograms() {
  meshProgram = Program(kMeshVertex, kMeshFragment);
  effectProgram = Program(kEffectVertex, kEffectFragment);
  for (const Program* p : {&meshProgram, &effectProgram})
    if (!*p) {
      std::string what = "scene drawer: a shader does not build: " + p->Error();
      Log::Error(what);
      throw std::runtime_error(what);
    }
  const Program& m = meshProgram;
  mu = {m.Uniform("uViewProj"), m.Uniform("uCameraPos"), m.Uniform("uFogColor"), m.Uniform("uFog"),
        m.Uniform("uOpaque")};
  const Program& e = effectProgram;
  eu = {e.Uniform("uViewProj"), e.Uniform("uRound"), e.Uniform("uCameraPos"), e.Uniform("uFogColor"),
        e.Uniform("uFog")};
  // The light and the texture unit never change: set once, kept by the program.
  glUseProgram(m.Id());
  glUniform3f(m.Uniform("uSunDir"), kSunDirection.x, kSunDirection.y, kSunDirection.z);
  glUniform3fv(m.Uniform("uSunColor"), 1, kSunColor);
  glUniform3fv(m.Uniform("uSkyAmbient"), 1, kSkyAmbient);
  glUniform3fv(m.Uniform("uGroundAmbient"), 1, kGroundAmbient);
  glUniform1i(m.Uniform("uTexture"), 0);
  glUseProgram(0);
}

GpuMesh& SceneDrawer::Impl::Upload(const std::shared_ptr<const Mesh>& mesh) {
  GpuMesh& g = meshes[mesh.get()];
  const bool same = !g.source.owner_before(mesh) && !mesh.owner_before(g.source) && g.vao;
  g.lastUsed = frame;
  if (same && g.version == mesh->Version()) return g;

  if (!same) {
    // A new mesh (or a new one where a freed one lived): fresh names and attribute layout.
    g = GpuMesh{};
    g.lastUsed = frame;
    g.vao = MakeVertexArray();
    g.vertices = MakeBuffer();
    g.indices = MakeBuffer();
    glBindVertexArray(g.vao.Get());
    glBindBuffer(GL_ARRAY_BUFFER, g.vertices.Get());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(offsetof(MeshVertex, uv)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices.Get());
    // Per-instance rows and colour; the pointers are set per batch (GLES 3.0 has no base instance).
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.Get());
    for (GLuint loc = 3; loc <= 6; ++loc) {
      glEnableVertexAttribArray(loc);
      glVertexAttribDivisor(loc, 1);
    }
    glBindVertexArray(0);
    g.source = mesh;
  }
  g.version = mesh->Version();

  const auto& pos = mesh->Positions();
  const auto& nrm = mesh->Normals();
  const auto& uv = mesh->Uv();
  scratchVertices.resize(pos.size());
  for (size_t i = 0; i < pos.size(); ++i) {
    const Vector3 n = i < nrm.size() ? nrm[i] : Vector3(0, 1, 0);
    const Vector2 t = i < uv.size() ? uv[i] : Vector2(0, 0);
    scratchVertices[i] = {{pos[i].x, pos[i].y, pos[i].z}, {n.x, n.y, n.z}, {t.x, t.y}};
  }
  // The index buffer binding belongs to the vertex array: a core profile has none to bind
  // it to while vertex array 0 is bound, so the mesh's own stays bound for the upload.
  glBindVertexArray(g.vao.Get());
  glBindBuffer(GL_ARRAY_BUFFER, g.vertices.Get());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratchVertices.size() * sizeof(MeshVertex)),
               scratchVertices.data(), GL_STATIC_DRAW);
  const auto& tris = mesh->Triangles();
  g.indexCount = static_cast<GLsizei>(tris.size());
  if (pos.size() <= 0xFFFF) {
    g.indexType = GL_UNSIGNED_SHORT;
    scratchIndices16.assign(tris.begin(), tris.end());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratchIndices16.size() * sizeof(uint16_t)),
                 scratchIndices16.data(), GL_STATIC_DRAW);
  } else {
    g.indexType = GL_UNSIGNED_INT;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(tris.size() * sizeof(uint32_t)), tris.data(),
                 GL_STATIC_DRAW);
  }
  glBindVertexArray(0);
  return g;
}

GLuint SceneDrawer::Impl::TextureFor(uint32_t index) {
  if (index == 0) return white.Get();
  if (textures.size() <= index) textures.resize(index + 1);
  TextureSlot& slot = textures[index];
  if (slot.tried) return slot.texture ? slot.texture.Get() : white.Get();
  slot.tried = true;
  const std::string& path = collector.TexturePaths()[index];
  // Read through the assets, which refuse a path that climbs out of the folder.
  std::optional<std::string> bytes = runtime.GetAssets().ReadFile(path + ".png");
  std::string why = "no such file";
  if (bytes) slot.texture = TextureFromImage(bytes->data(), bytes->size(), {true, false, GL_REPEAT}, why);
  if (!slot.texture) {
    Log::Error("scene drawer: texture " + path + " does not load (" + why + "); drawn in its plain colour");
    return white.Get();
  }
  return slot.texture.Get();
}

void SceneDrawer::Impl::FreeUnused() {
  for (auto it = meshes.begin(); it != meshes.end();)
    it = it->second.source.expired() || it->second.lastUsed + kFreeAfterFrames < frame ? meshes.erase(it)
                                                                                        : std::next(it);
}

bool SceneDrawer::Impl::Resize(Target& t, const std::string& name) {
  if (t.width == t.wantW && t.height == t.wantH) return !t.broken;
  t.width = t.wantW;
  t.height = t.wantH;
  glBindTexture(GL_TEXTURE_2D, t.colour.Get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, t.depth.Get());
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, t.width, t.height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo.Get());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour.Get(), 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth.Get());
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  const bool ok = status == GL_FRAMEBUFFER_COMPLETE;
  if (!ok && !t.broken)
    Log::Error("scene drawer: target texture " + name + " cannot be drawn into (framebuffer status " +
               std::to_string(status) + ")");
  t.broken = !ok;
  return ok;
}

void SceneDrawer::Impl::DrawMeshes(const CameraView& view, const Color& fog, FrameStats& stats) {
  collector.PrepareMeshes(view, stats);
  const auto& batches = collector.Batches();
  if (batches.empty()) return;
  const auto& instances = collector.Instances();
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.Get());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData)), instances.data(),
               GL_STREAM_DRAW);

  glUseProgram(meshProgram.Id());
  glUniformMatrix4fv(mu.viewProj, 1, GL_FALSE, &view.viewProjection[0][0]);
  glUniform3f(mu.cameraPos, view.position.x, view.position.y, view.position.z);
  glUniform4f(mu.fogColor, fog.r, fog.g, fog.b, fog.a);
  glUniform2f(mu.fog, view.fog.start, view.fog.end);
  // Opaque pieces write alpha 1 whatever their texture says, so a screenshot has no holes.
  glUniform1f(mu.opaque, 1.0f);
  glActiveTexture(GL_TEXTURE0);

  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  bool blending = false;
  GLuint boundTexture = 0;
  for (const MeshBatch& b : batches) {
    GpuMesh& g = Upload(b.geometry);
    if (g.indexCount == 0) continue;
    if (b.blended != blending) {
      blending = b.blended;
      if (blending) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
      } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
      }
      glUniform1f(mu.opaque, blending ? 0.0f : 1.0f);
    }
    // rt::Mesh triangles are clockwise from the front, and the view keeps the handedness.
    glFrontFace(b.mirrored ? GL_CCW : GL_CW);
    const GLuint tex = TextureFor(b.texture);
    if (tex != boundTexture) {
      glBindTexture(GL_TEXTURE_2D, tex);
      boundTexture = tex;
    }
    glBindVertexArray(g.vao.Get());
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.Get());
    const size_t base = static_cast<size_t>(b.first) * sizeof(InstanceData);
    for (GLuint r = 0; r < 3; ++r)
      glVertexAttribPointer(3 + r, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                            Offset(base + offsetof(InstanceData, rows) + r * 4 * sizeof(float)));
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), Offset(base + offsetof(InstanceData, color)));
    glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, g.indexType, nullptr, static_cast<GLsizei>(b.count));
    ++stats.drawCalls;
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glFrontFace(GL_CCW);
  glDisable(GL_CULL_FACE);
}

void SceneDrawer::Impl::DrawEffects(const CameraView& view, const Color& fog, FrameStats& stats) {
  collector.PrepareEffects(view, stats);
  const auto& vertices = collector.EffectVertices();
  if (vertices.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, effectBuffer.Get());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(EffectVertex)), vertices.data(),
               GL_STREAM_DRAW);
  glUseProgram(effectProgram.Id());
  glUniformMatrix4fv(eu.viewProj, 1, GL_FALSE, &view.viewProjection[0][0]);
  glUniform3f(eu.cameraPos, view.position.x, view.position.y, view.position.z);
  glUniform3f(eu.fogColor, fog.r, fog.g, fog.b);
  glUniform2f(eu.fog, view.fog.start, view.fog.end);
  glBindVertexArray(effectVao.Get());
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  const auto trails = static_cast<GLsizei>(collector.TrailVertexCount());
  const auto particles = static_cast<GLsizei>(collector.ParticleVertexCount());
  if (trails > 0) {
    glUniform1f(eu.round, 0.0f);
    glDrawArrays(GL_TRIANGLES, 0, trails);
    ++stats.drawCalls;
  }
  if (particles > 0) {
    glUniform1f(eu.round, 1.0f);
    glDrawArrays(GL_TRIANGLES, trails, particles);
    ++stats.drawCalls;
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void SceneDrawer::Impl::DrawCamera(const Camera& camera, const PixelRect& rect, bool target, FrameStats& stats) {
  glViewport(rect.x, rect.y, rect.width, rect.height);
  glScissor(rect.x, rect.y, rect.width, rect.height);
  glEnable(GL_SCISSOR_TEST);
  // The window is opaque: alpha 1, so that a screenshot shows what the player sees. A
  // target texture keeps the alpha (premultiplied), so a transparent clear shows the panel
  // under the picture.
  Color clear = camera.clearColor;
  clear.a = target ? std::clamp(clear.a, 0.0f, 1.0f) : 1.0f;
  glClearColor(clear.r * clear.a, clear.g * clear.a, clear.b * clear.a, clear.a);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const CameraView view =
      CameraView::Of(camera, static_cast<float>(rect.width) / static_cast<float>(rect.height));
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  DrawMeshes(view, clear, stats);
  DrawEffects(view, clear, stats);
  glDisable(GL_SCISSOR_TEST);
  ++stats.cameras;
}

SceneDrawer::SceneDrawer(Runtime& runtime) : m_impl(std::make_unique<Impl>(runtime)) {
  Impl& d = *m_impl;
  d.BuildPrograms();
  d.instanceBuffer = MakeBuffer();
  d.effectBuffer = MakeBuffer();
  d.effectVao = MakeVertexArray();
  glBindVertexArray(d.effectVao.Get());
  glBindBuffer(GL_ARRAY_BUFFER, d.effectBuffer.Get());
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), Offset(offsetof(EffectVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), Offset(offsetof(EffectVertex, r)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), Offset(offsetof(EffectVertex, u)));
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  // Untextured meshes sample this, so one program serves both.
  d.white = MakeTexture();
  const uint8_t white[4] = {255, 255, 255, 255};
  glBindTexture(GL_TEXTURE_2D, d.white.Get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
}

SceneDrawer::~SceneDrawer() = default;

size_t SceneDrawer::GpuMeshCount() const { return m_impl->meshes.size(); }

void SceneDrawer::Draw(int widthPx, int heightPx, FrameStats& stats) {
  Impl& d = *m_impl;
  ++d.frame;
  d.collector.Collect(d.runtime.GetScene());
  for (const Camera* camera : d.collector.Cameras()) {
    if (!camera->targetTexture.empty()) continue;  // drawn when a camera image asks for it
    const PixelRect rect = ViewportPixels(camera->viewport, widthPx, heightPx);
    if (!rect.Empty()) d.DrawCamera(*camera, rect, false, stats);
  }
  if (d.frame % 60 == 0) d.FreeUnused();
  RestoreState(widthPx, heightPx);
}

uint32_t SceneDrawer::TargetTexture(std::string_view name, int widthPx, int heightPx) {
  Impl& d = *m_impl;
  if (name.empty()) return 0;
  const auto& cameras = d.collector.Cameras();
  if (std::none_of(cameras.begin(), cameras.end(), [&](const Camera* c) { return c->targetTexture == name; })) return 0;
  if (d.maxTargetSide == 0) {
    GLint tex = 0, rb = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &tex);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &rb);
    d.maxTargetSide = std::max(1, std::min(tex, rb));
  }
  widthPx = std::clamp(widthPx, 1, static_cast<int>(d.maxTargetSide));
  heightPx = std::clamp(heightPx, 1, static_cast<int>(d.maxTargetSide));
  auto it = d.targets.find(name);
  if (it == d.targets.end()) {
    it = d.targets.emplace(std::string(name), Target{}).first;
    Target& t = it->second;
    t.colour = MakeLinearTexture();
    glBindTexture(GL_TEXTURE_2D, 0);
    t.depth = MakeRenderbuffer();
    t.fbo = MakeFramebuffer();
  }
  Target& t = it->second;
  // Held while asked for, a refused one too: freed and made again it would be logged again.
  t.lastUsed = d.frame;
  if (t.broken && t.width == widthPx && t.height == heightPx) return 0;
  if (!t.wanted) {
    t.wanted = true;
    t.wantW = widthPx;
    t.wantH = heightPx;
    d.wanted.emplace_back(&it->first, &t);
  } else {
    t.wantW = std::max(t.wantW, widthPx);
    t.wantH = std::max(t.wantH, heightPx);
  }
  return t.colour.Get();
}

void SceneDrawer::DrawTargets(FrameStats& stats) {
  Impl& d = *m_impl;
  if (!d.wanted.empty()) {
    GLint framebuffer = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (auto [name, target] : d.wanted) {
      Target& t = *target;
      t.wanted = false;
      if (!d.Resize(t, *name)) continue;
      glBindFramebuffer(GL_FRAMEBUFFER, t.fbo.Get());
      // What no camera's viewport covers stays transparent.
      glViewport(0, 0, t.width, t.height);
      glDisable(GL_SCISSOR_TEST);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT);
      for (const Camera* camera : d.collector.Cameras()) {
        if (camera->targetTexture != *name) continue;
        const PixelRect rect = ViewportPixels(camera->viewport, t.width, t.height);
        if (!rect.Empty()) d.DrawCamera(*camera, rect, true, stats);
      }
      ++stats.targetTextures;
    }
    d.wanted.clear();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    RestoreState(viewport[2], viewport[3]);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  }
  if (d.frame % 60 == 0)
    std::erase_if(d.targets, [&](const auto& entry) { return entry.second.lastUsed + kFreeTargetsAfterFrames < d.frame; });
}

size_t SceneDrawer::TargetCount() const { return m_impl->targets.size(); }

void SceneDrawer::RestoreState(int widthPx, int heightPx) {
  // Leave the state as the next drawer expects it.
  glUseProgram(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glViewport(0, 0, widthPx, heightPx);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
}

}  // namespace rt::gfx
