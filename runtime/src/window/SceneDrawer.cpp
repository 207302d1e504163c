// Draws the 3D scene with GL: the shaders, the meshes and textures kept on the GPU, the
// shadow map, the sky, the effects, and render targets for camera images.
//
// Sections:
//   the shaders: the ground, mesh, shadow, sky and effect programs' GLSL (anonymous namespace)
//   what the GPU keeps: MeshVertex, GpuMesh, TextureSlot, Target, Look
//   the drawer's state: SceneDrawer::Impl (BuildPrograms, the program look-ups, Upload,
//     UploadInstances, BindBatch, TextureFor, FreeUnused, Resize)
//   the passes: DrawShadowMap, DrawSky, DrawEffects
//   the public calls: SceneDrawer (Collect, Draw, TargetTexture, DrawTargets, RestoreState)

#include "rt/window/SceneDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/data/Assets.h"
#include "rt/render/Mesh.h"
#include "rt/render/Render.h"
#include "rt/window/Gl.h"
#include "rt/window/SceneBatch.h"
#include "rt/window/SceneView.h"

namespace rt::window {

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
layout(location = 7) in float iShine;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out float vShine;
#if SHADOWS
// World to the depth map (0..1), and how far along its normal a point is looked up.
uniform mat4 uShadowMatrix;
uniform float uShadowOffset;
out vec3 vShadow;
#endif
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
  vShine = iShine;
#if SHADOWS
  // Moved off the face along its normal by a texel or so: no acne, and too little to
  // lift a shadow off the feet that throw it. Affine, so it is worked out per vertex.
  vShadow = (uShadowMatrix * vec4(world + normalize(vNormal) * uShadowOffset, 1.0)).xyz;
#endif
  gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// One sun with a sky/ground ambient, a faint rim so that shapes stand off a background of
// their own colour, a highlight on shiny pieces, the sun's shadow map, and distance fog
// into the world's haze (or the camera's clear colour).
constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in float vShine;
uniform sampler2D uTexture;
uniform highp sampler2DShadow uShadowMap;
uniform vec3 uCameraPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec4 uFogColor;
uniform vec2 uFog;
uniform float uOpaque;
uniform float uShadowStrength;
layout(location = 0) out vec4 fragColor;
#if SHADOWS
in vec3 vShadow;
float Shadow(float ndl) {
  vec3 sc = vShadow;
  vec2 edge = min(sc.xy, 1.0 - sc.xy);
  float fade = smoothstep(0.0, 0.12, min(edge.x, edge.y)) * smoothstep(0.0, 0.2, ndl);
  if (fade <= 0.0 || sc.z >= 1.0) return 0.0;
  // One filtered compare: a soft 2 × 2 of the map.
  return (1.0 - texture(uShadowMap, sc)) * fade;
}
#endif
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec4 base = texture(uTexture, vUv) * vColor;
  vec3 toCamera = uCameraPos - vWorld;
  float dist = length(toCamera);
  vec3 v = toCamera / max(dist, 1e-4);
  float ndl = dot(n, uSunDir);
#if SHADOWS
  float shadow = Shadow(ndl);
#else
  float shadow = 0.0;
#endif
  vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
  vec3 lit = base.rgb * (ambient + uSunColor * max(ndl, 0.0));
#if SHINE
  // A Blinn-Phong highlight of the sun, tighter and stronger towards 1, over a colour a
  // little brightened: polished metal.
  lit *= 1.0 + 0.3 * vShine;
  float nh = max(dot(n, normalize(uSunDir + v)), 0.0);
  float highlight = pow(nh, mix(6.0, 80.0, vShine)) * vShine * 1.6 * step(0.0, ndl);
  lit += uSunColor * 2.0 * highlight * (1.0 - shadow);
#endif
  lit *= 1.0 - uShadowStrength * shadow;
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

// The sun's depth: the casters' triangles seen along the light, both sides.
constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iRow0;
layout(location = 4) in vec4 iRow1;
layout(location = 5) in vec4 iRow2;
uniform mat4 uViewProj;
void main() {
  vec4 p = vec4(aPos, 1.0);
  gl_Position = uViewProj * vec4(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p), 1.0);
}
)";

constexpr const char* kShadowFragment = R"(
void main() {}
)";

// The sky: a grid over the whole view at the far plane, drawn after everything opaque so
// that only what is left uncovered is filled. Its colour is worked out at the grid's
// corners from their view rays (the gradient from the horizon up, the sun's glow; the
// horizon's haze below) and blended across: a software rasteriser pays per pixel for
// every instruction, and the sky has no detail a 32-row grid would miss.
constexpr const char* kSkyVertex = R"(
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uForward;
uniform vec2 uTanHalf;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uFogColor;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec2 uRows;
out vec3 vColor;
const int kCols = 8;
const int kRows = 32;
void main() {
  int quad = gl_VertexID / 6;
  int corner = gl_VertexID - quad * 6;
  int cx = (corner == 1 || corner == 2 || corner == 4) ? 1 : 0;
  int cy = (corner == 2 || corner == 4 || corner == 5) ? 1 : 0;
  vec2 cell = vec2(float(quad - (quad / kCols) * kCols + cx), float(quad / kCols + cy));
  vec2 p = cell / vec2(float(kCols), float(kRows)) * 2.0 - 1.0;
  p.y = mix(uRows.x, uRows.y, p.y * 0.5 + 0.5);
  vec3 d = normalize(uForward + p.x * uTanHalf.x * uRight + p.y * uTanHalf.y * uUp);
  vec3 col = mix(uSkyHorizon, uSkyTop, pow(clamp(d.y, 0.0, 1.0), 0.7));
  col = mix(uFogColor, col, smoothstep(0.0, 0.1, d.y));
  float sun = max(dot(d, uSunDir), 0.0);
  col += uSunColor * (0.35 * pow(sun, 8.0) + 0.25 * pow(sun, 64.0));
  vColor = col;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(
in vec3 vColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// The ground: a square on its plane centred under the camera, as far out each way as the
// fog's end, where it has faded into the haze that the sky shows below the horizon.
constexpr const char* kGroundVertex = R"(
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
uniform float uGroundHeight;
uniform float uRadius;
out vec2 vXz;
void main() {
  vec2 c = vec2(gl_VertexID == 1 || gl_VertexID == 2 || gl_VertexID == 4 ? 1.0 : -1.0,
                gl_VertexID == 2 || gl_VertexID == 4 || gl_VertexID == 5 ? 1.0 : -1.0);
  vXz = uCameraPos.xz + c * uRadius;
  gl_Position = uViewProj * vec4(vXz.x, uGroundHeight, vXz.y, 1.0);
}
)";

// Its pattern, from the world x/z, picked by GROUND (1 water, 2 fields, 3 clouds) when
// the program is built, since every branch would be paid for on every pixel.
constexpr const char* kGroundFragment = R"(
in vec2 vXz;
uniform vec3 uCameraPos;
uniform float uGroundHeight;
uniform vec2 uFog;
uniform vec3 uFogColor;
uniform vec3 uSkyHorizon;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uGround1;
uniform vec3 uGround2;
uniform float uTime;
layout(location = 0) out vec4 fragColor;
float Hash(vec2 p) {
  p = fract(p * vec2(123.34, 456.21));
  p += dot(p, p + 45.32);
  return fract(p.x * p.y);
}
float Noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), u.x), mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0, 1.0)), u.x), u.y);
}
void main() {
  vec3 toPoint = vec3(vXz.x, uGroundHeight, vXz.y) - uCameraPos;
  float dist = length(toPoint);
  vec3 d = toPoint / dist;
  vec2 q = vXz;
  float t = uTime;
#if GROUND == 1
  // Long swells crossing and shorter ripples; the ripples calm with distance so they never
  // shimmer. Sines only: no noise to pay for on every pixel.
  float calm = 1.0 - smoothstep(12.0, 60.0, dist);
  vec2 a = vec2(0.31, 0.17), b = vec2(-0.13, 0.37), c = vec2(1.1, 0.7) * calm;
  float pa = dot(q, a) + t * 0.9, pb = dot(q, b) - t * 0.7, pc = dot(q, c) + t * 1.9;
  float sa = sin(pa), sb = sin(pb), sc = sin(pc);
  float h = (sa + sb) * 0.5 + sc * 0.3;
  vec2 grad = (a * cos(pa) + b * cos(pb)) * 0.5 + c * (cos(pc) * 0.3);
  vec3 n = normalize(vec3(-grad.x * 0.4, 1.0, -grad.y * 0.4));
  // A slow broad mottle from the swells' product keeps the colour from banding.
  vec3 g = mix(uGround1, uGround2, clamp(0.5 + 0.3 * h + 0.2 * sa * sb, 0.0, 1.0));
  // Grazing water takes the sky's colour; the sun glints off the swells' slopes.
  float graze = 1.0 - clamp(-d.y, 0.0, 1.0);
  graze *= graze;
  g = mix(g, uSkyHorizon, graze * graze * 0.5);
  float glint = max(dot(n, normalize(uSunDir - d)), 0.0);
  glint *= glint;
  glint *= glint;
  glint *= glint;
  glint *= glint;
  glint *= glint;
  g += uSunColor * (glint * glint * 1.6);
#elif GROUND == 2
  // A patchwork of fields a little turned against the road, each sown in rows one way or
  // the other, with darker hedges; detail finer than a pixel fades to its mean.
  vec2 r = mat2(0.94, 0.34, -0.34, 0.94) * q / 11.0;
  vec2 cell = floor(r);
  vec2 f = fract(r);
  float h = Hash(cell);
  float h2 = Hash(cell + 17.0);
  vec3 g = mix(uGround1, uGround2, h) * (0.9 + 0.18 * h2);
  float along = h2 > 0.5 ? f.x : f.y;
  float rowsAa = 1.0 - clamp(fwidth(along * 7.0) * 1.5, 0.0, 1.0);
  g *= 1.0 + 0.07 * sin(along * 43.98) * rowsAa;
  vec2 toEdge = min(f, 1.0 - f);
  float e = min(toEdge.x, toEdge.y);
  float w = max(fwidth(e) * 1.5, 0.025);
  g *= 1.0 - 0.28 * (1.0 - smoothstep(0.0, w, e)) * (0.025 / w);
  g *= 0.92 + 0.16 * Noise(q * 0.05);
#else
  // Soft puffs drifting slowly; the first colour shows between them, the second on top.
  vec2 p = q * 0.035 + vec2(t * 0.012, t * 0.005);
  float nz = Noise(p) * 0.55 + Noise(p * 2.03 + 1.7) * 0.3 + Noise(p * 4.01 + 3.1) * 0.15;
  float puff = smoothstep(0.3, 0.72, nz);
  vec3 g = mix(uGround1, uGround2, puff) * (0.94 + 0.1 * puff);
#endif
  float fog = clamp((dist - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
  fragColor = vec4(mix(g, uFogColor, fog * fog * (3.0 - 2.0 * fog)), 1.0);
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

// The light without an Environment (and in target textures): from above, a little from the
// front-left of the road's forward, so that the faces the camera sees (looking along +Z)
// are lit and the left sides a little more.
const Vector3 kSunDirection = glm::normalize(Vector3(-0.35f, 0.8f, -0.6f));
const Vector3 kSunColor{0.50f, 0.49f, 0.46f};
const Vector3 kSkyAmbient{0.54f, 0.56f, 0.61f};
const Vector3 kGroundAmbient{0.50f, 0.48f, 0.46f};
// An Environment's sun colour is what a face turned to it gets on top of the ambient, at
// this share: a white sun and the default ambients give today's light.
constexpr float kSunShare = 0.5f;
// Cells of the sky's grid (8 across, 32 up, as its vertex shader lays them out).
constexpr int kSkyGridCells = 8 * 32;
// Texels a side of the sun's depth map.
constexpr int kShadowMapSize = 512;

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

Vector3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

// The ground patterns by the number the sky program takes.
int GroundStyleOf(const std::string& style) {
  if (style == "water") return 1;
  if (style == "fields") return 2;
  if (style == "clouds") return 3;
  return 0;
}

// What a window camera's pass takes from the world's Environment, or today's light.
struct Look {
  bool sky = false;  // an Environment applies: sky, ground, shadows
  Vector3 skyTop{0, 0, 0}, skyHorizon{0, 0, 0}, fog{0, 0, 0};
  Vector3 sunDir = kSunDirection;
  Vector3 sun = kSunColor;
  Vector3 ambientSky = kSkyAmbient, ambientGround = kGroundAmbient;
  int ground = 0;
  float groundHeight = 0;
  Vector3 ground1{0, 0, 0}, ground2{0, 0, 0};
  float fogEnd = FogRange::kDefaultEnd;
  float shadowStrength = 0;

  static Look Of(const Environment* env) {
    Look l;
    if (!env) return l;
    l.sky = true;
    l.skyTop = Rgb(env->skyTop);
    l.skyHorizon = Rgb(env->skyHorizon);
    // Alpha 0 is the horizon's colour; in between, a mix.
    l.fog = glm::mix(l.skyHorizon, Rgb(env->fogColor), std::clamp(env->fogColor.a, 0.0f, 1.0f));
    const float len = glm::length(env->sunDirection);
    l.sunDir = len > 1e-6f ? env->sunDirection / len : Vector3(0, 1, 0);
    l.sun = Rgb(env->sunColor) * kSunShare;
    l.ambientSky = Rgb(env->ambientSky);
    l.ambientGround = Rgb(env->ambientGround);
    l.ground = GroundStyleOf(env->groundStyle);
    l.groundHeight = env->groundHeight;
    l.ground1 = Rgb(env->groundColor);
    l.ground2 = Rgb(env->groundColor2);
    l.fogEnd = env->fogEnd;
    l.shadowStrength = std::clamp(env->shadowStrength, 0.0f, 1.0f);
    return l;
  }
};

}  // namespace

struct SceneDrawer::Impl {
  explicit Impl(Runtime& r) : runtime(r) {}

  Runtime& runtime;
  // The mesh program without and with the sun's shadow map (kShadowed) and the highlight
  // of shiny pieces (kShiny), each built when first needed: a software rasteriser pays
  // for every branch of a shader on every pixel.
  struct MeshProgram {
    Program program;
    bool tried = false;
    GLint viewProj, cameraPos, fogColor, fog, opaque, sunDir, sunColor, skyAmbient, groundAmbient, shadowStrength,
        shadowMatrix, shadowOffset;
  };
  static constexpr int kShadowed = 1, kShiny = 2;
  MeshProgram meshPrograms[4];
  Program effectProgram;
  Program shadowProgram;
  Program skyProgram;
  struct {
    GLint right, up, forward, tanHalf, skyTop, skyHorizon, fogColor, sunDir, sunColor, rows;
  } su{};
  // The ground's program per pattern (water, fields, clouds at 1..3), built on first use.
  struct GroundProgram {
    Program program;
    bool tried = false;
    GLint viewProj, cameraPos, groundHeight, radius, fog, fogColor, skyHorizon, sunDir, sunColor, ground1, ground2,
        time;
  };
  GroundProgram groundPrograms[4];
  GLint shadowViewProj = -1;
  Texture shadowMap;
  Framebuffer shadowFbo;
  bool shadowReady = false;   // storage made and the framebuffer complete
  bool shadowBroken = false;  // the driver refused it: logged once, no shadows
  VertexArray emptyVao;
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
  bool collected = false;  // Collect ran for the coming Draw

  void BuildPrograms();
  // The variant, built on first use; the plain one when it does not build (logged once).
  MeshProgram& MeshProgramFor(int variant);
  // Null when the pattern's program does not build (logged once).
  GroundProgram* GroundProgramFor(int ground);
  GpuMesh& Upload(const std::shared_ptr<const Mesh>& mesh);
  // This pass's instances into the instance buffer.
  void UploadInstances();
  // Binds the mesh and points its instance inputs at the batch's run of the instance
  // buffer: the world rows, and with `looks` the colour and shine too.
  void BindBatch(const GpuMesh& g, const MeshBatch& b, bool looks);
  GLuint TextureFor(uint32_t index);
  void FreeUnused();
  bool Resize(Target& t, const std::string& name);
  // Into a target texture the clear keeps its alpha and colours are premultiplied.
  void DrawCamera(const Camera& camera, const PixelRect& rect, bool target, const Look& look, FrameStats& stats);
  // Meshes and effects fade into `fog`; with the world's look the sky is drawn after the
  // opaque pieces.
  void DrawMeshes(const CameraView& view, const Color& fog, const Look& look, bool shadows, FrameStats& stats);
  // Fills the sun's depth map for this view; false when there is none to use.
  bool DrawShadowMap(const CameraView& view, const Look& look, FrameStats& stats);
  // The ground (when the camera is above it), then the sky where nothing is yet.
  void DrawSky(const CameraView& view, const Look& look, FrameStats& stats);
  ShadowView shadowView;
  void DrawEffects(const CameraView& view, const Color& fog, FrameStats& stats);
};

void SceneDrawer::Impl::BuildPrograms() {
  effectProgram = Program(kEffectVertex, kEffectFragment);
  shadowProgram = Program(kShadowVertex, kShadowFragment);
  skyProgram = Program(kSkyVertex, kSkyFragment);
  for (const Program* p : {&MeshProgramFor(0).program, &effectProgram, &shadowProgram, &skyProgram})
    if (!*p) {
      std::string what = "scene drawer: a shader does not build: " + p->Error();
      Log::Error(what);
      throw std::runtime_error(what);
    }
  shadowViewProj = shadowProgram.Uniform("uViewProj");
  const Program& k = skyProgram;
  su = {k.Uniform("uRight"),      k.Uniform("uUp"),       k.Uniform("uForward"),
        k.Uniform("uTanHalf"),    k.Uniform("uSkyTop"),   k.Uniform("uSkyHorizon"),
        k.Uniform("uFogColor"),   k.Uniform("uSunDir"),   k.Uniform("uSunColor"),
        k.Uniform("uRows")};
  const Program& e = effectProgram;
  eu = {e.Uniform("uViewProj"), e.Uniform("uRound"), e.Uniform("uCameraPos"), e.Uniform("uFogColor"),
        e.Uniform("uFog")};
}

SceneDrawer::Impl::GroundProgram* SceneDrawer::Impl::GroundProgramFor(int ground) {
  GroundProgram& gp = groundPrograms[ground];
  if (gp.tried) return gp.program ? &gp : nullptr;
  gp.tried = true;
  gp.program = Program(kGroundVertex, "#define GROUND " + std::to_string(ground) + "\n" + kGroundFragment);
  if (!gp.program) {
    Log::Error("scene drawer: a shader does not build (drawn without the ground): " + gp.program.Error());
    return nullptr;
  }
  const Program& k = gp.program;
  gp.viewProj = k.Uniform("uViewProj");
  gp.cameraPos = k.Uniform("uCameraPos");
  gp.groundHeight = k.Uniform("uGroundHeight");
  gp.radius = k.Uniform("uRadius");
  gp.fog = k.Uniform("uFog");
  gp.fogColor = k.Uniform("uFogColor");
  gp.skyHorizon = k.Uniform("uSkyHorizon");
  gp.sunDir = k.Uniform("uSunDir");
  gp.sunColor = k.Uniform("uSunColor");
  gp.ground1 = k.Uniform("uGround1");
  gp.ground2 = k.Uniform("uGround2");
  gp.time = k.Uniform("uTime");
  return &gp;
}

SceneDrawer::Impl::MeshProgram& SceneDrawer::Impl::MeshProgramFor(int variant) {
  MeshProgram& mp = meshPrograms[variant];
  if (mp.tried) return mp.program || variant == 0 ? mp : meshPrograms[0];
  mp.tried = true;
  const std::string flags = std::string("#define SHADOWS ") + ((variant & kShadowed) ? "1" : "0") +
                            "\n#define SHINE " + ((variant & kShiny) ? "1" : "0") + "\n";
  mp.program = Program(flags + kMeshVertex, flags + kMeshFragment);
  if (!mp.program) {
    if (variant != 0) {
      Log::Error("scene drawer: a shader does not build (drawn without shadows and shine): " + mp.program.Error());
      return meshPrograms[0];
    }
    return mp;  // the constructor throws
  }
  const Program& m = mp.program;
  mp.viewProj = m.Uniform("uViewProj");
  mp.cameraPos = m.Uniform("uCameraPos");
  mp.fogColor = m.Uniform("uFogColor");
  mp.fog = m.Uniform("uFog");
  mp.opaque = m.Uniform("uOpaque");
  mp.sunDir = m.Uniform("uSunDir");
  mp.sunColor = m.Uniform("uSunColor");
  mp.skyAmbient = m.Uniform("uSkyAmbient");
  mp.groundAmbient = m.Uniform("uGroundAmbient");
  mp.shadowStrength = m.Uniform("uShadowStrength");
  mp.shadowMatrix = m.Uniform("uShadowMatrix");
  mp.shadowOffset = m.Uniform("uShadowOffset");
  // The texture units never change: set once, kept by the program.
  glUseProgram(m.Id());
  glUniform1i(m.Uniform("uTexture"), 0);
  glUniform1i(m.Uniform("uShadowMap"), 1);
  glUseProgram(0);
  return mp;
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
    SetVertexInputs(sizeof(MeshVertex), {{3, offsetof(MeshVertex, position)},
                                         {3, offsetof(MeshVertex, normal)},
                                         {2, offsetof(MeshVertex, uv)}});
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices.Get());
    // Per-instance rows and colour; the pointers are set per batch (GLES 3.0 has no base instance).
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.Get());
    for (GLuint loc = 3; loc <= 7; ++loc) {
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

void SceneDrawer::Impl::UploadInstances() {
  const auto& instances = collector.Instances();
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.Get());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData)), instances.data(),
               GL_STREAM_DRAW);
}

void SceneDrawer::Impl::BindBatch(const GpuMesh& g, const MeshBatch& b, bool looks) {
  glBindVertexArray(g.vao.Get());
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.Get());
  const size_t base = static_cast<size_t>(b.first) * sizeof(InstanceData);
  for (GLuint r = 0; r < 3; ++r)
    glVertexAttribPointer(3 + r, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                          BufferOffset(base + offsetof(InstanceData, rows) + r * 4 * sizeof(float)));
  if (!looks) return;
  glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                        BufferOffset(base + offsetof(InstanceData, color)));
  glVertexAttribPointer(7, 1, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                        BufferOffset(base + offsetof(InstanceData, shine)));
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

void SceneDrawer::Impl::DrawMeshes(const CameraView& view, const Color& fog, const Look& look, bool shadows,
                                   FrameStats& stats) {
  collector.PrepareMeshes(view, stats);
  const auto& batches = collector.Batches();
  if (batches.empty()) {
    if (look.sky) DrawSky(view, look, stats);
    return;
  }
  UploadInstances();

  // Clip −1..1 to texture 0..1.
  const Matrix4 shadowMatrix = glm::translate(Matrix4(1.0f), Vector3(0.5f)) * glm::scale(Matrix4(1.0f), Vector3(0.5f)) *
                               shadowView.viewProjection;
  if (shadows) {
    // Bound only while a program samples it: a bound texture that is being drawn into
    // makes a software rasteriser finish that picture first.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowMap.Get());
    glActiveTexture(GL_TEXTURE0);
  }
  // The program for a batch, its uniforms set when it is switched to.
  const MeshProgram* current = nullptr;
  bool blending = false;
  const auto use = [&](bool shiny) {
    const MeshProgram& mu = MeshProgramFor((shadows ? kShadowed : 0) | (shiny ? kShiny : 0));
    if (&mu == current) return;
    current = &mu;
    glUseProgram(mu.program.Id());
    glUniformMatrix4fv(mu.viewProj, 1, GL_FALSE, &view.viewProjection[0][0]);
    glUniform3f(mu.cameraPos, view.position.x, view.position.y, view.position.z);
    glUniform4f(mu.fogColor, fog.r, fog.g, fog.b, fog.a);
    glUniform2f(mu.fog, view.fog.start, view.fog.end);
    glUniform3f(mu.sunDir, look.sunDir.x, look.sunDir.y, look.sunDir.z);
    glUniform3f(mu.sunColor, look.sun.x, look.sun.y, look.sun.z);
    glUniform3f(mu.skyAmbient, look.ambientSky.x, look.ambientSky.y, look.ambientSky.z);
    glUniform3f(mu.groundAmbient, look.ambientGround.x, look.ambientGround.y, look.ambientGround.z);
    glUniformMatrix4fv(mu.shadowMatrix, 1, GL_FALSE, &shadowMatrix[0][0]);
    glUniform1f(mu.shadowOffset, shadowView.texel * 2.0f);
    glUniform1f(mu.shadowStrength, shadows ? look.shadowStrength : 0.0f);
    // Opaque pieces write alpha 1 whatever their texture says, so a screenshot has no holes.
    glUniform1f(mu.opaque, blending ? 0.0f : 1.0f);
  };

  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  bool skyDrawn = !look.sky;
  GLuint boundTexture = 0;
  for (const MeshBatch& b : batches) {
    GpuMesh& g = Upload(b.geometry);
    if (g.indexCount == 0) continue;
    if (b.blended && !skyDrawn) {
      // Between the opaque pieces and the see-through ones, which blend over it.
      DrawSky(view, look, stats);
      skyDrawn = true;
      current = nullptr;
      glEnable(GL_CULL_FACE);
      glBindTexture(GL_TEXTURE_2D, boundTexture);
    }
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
      if (current) glUniform1f(current->opaque, blending ? 0.0f : 1.0f);
      current = nullptr;  // the other programs learn it when switched to
    }
    use(b.shiny);
    // rt::Mesh triangles are clockwise from the front, and the view keeps the handedness.
    glFrontFace(b.mirrored ? GL_CCW : GL_CW);
    const GLuint tex = TextureFor(b.texture);
    if (tex != boundTexture) {
      glBindTexture(GL_TEXTURE_2D, tex);
      boundTexture = tex;
    }
    BindBatch(g, b, true);
    glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, g.indexType, nullptr, static_cast<GLsizei>(b.count));
    ++stats.drawCalls;
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glFrontFace(GL_CCW);
  glDisable(GL_CULL_FACE);
  if (!skyDrawn) DrawSky(view, look, stats);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

bool SceneDrawer::Impl::DrawShadowMap(const CameraView& view, const Look& look, FrameStats& stats) {
  if (shadowBroken) return false;
  if (!shadowReady) {
    glBindTexture(GL_TEXTURE_2D, shadowMap.Get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo.Get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap.Get(), 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      Log::Error("scene drawer: the sun's depth map cannot be drawn into (framebuffer status " +
                 std::to_string(status) + "); no shadows");
      shadowBroken = true;
      return false;
    }
    shadowReady = true;
  }
  shadowView = ShadowView::For(view, look.sunDir, kShadowMapSize);
  collector.PrepareShadows(shadowView, view);

  GLint previous = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo.Get());
  glViewport(0, 0, kShadowMapSize, kShadowMapSize);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  const auto& batches = collector.Batches();
  if (!batches.empty()) {
    UploadInstances();
    glUseProgram(shadowProgram.Id());
    glUniformMatrix4fv(shadowViewProj, 1, GL_FALSE, &shadowView.viewProjection[0][0]);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The faces turned away from the sun: half the pixels of both sides, and a lit face
    // lies well before the depth kept behind it (the offset does the rest), so it never
    // shades itself. A closed piece casts all the same.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    for (const MeshBatch& b : batches) {
      GpuMesh& g = Upload(b.geometry);
      if (g.indexCount == 0) continue;
      // The light's view keeps the world's handedness, like a camera's.
      glFrontFace(b.mirrored ? GL_CCW : GL_CW);
      BindBatch(g, b, false);
      glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, g.indexType, nullptr, static_cast<GLsizei>(b.count));
      ++stats.drawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  return true;
}

void SceneDrawer::Impl::DrawSky(const CameraView& view, const Look& look, FrameStats& stats) {
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthFunc(GL_LEQUAL);
  glBindVertexArray(emptyVao.Get());
  GroundProgram* gp = look.ground > 0 && view.position.y > look.groundHeight ? GroundProgramFor(look.ground) : nullptr;
  if (gp) {
    // After the opaque pieces, so that only what they leave uncovered is shaded; it keeps
    // its depth, so a pillar going down ends where it meets the water.
    glUseProgram(gp->program.Id());
    glUniformMatrix4fv(gp->viewProj, 1, GL_FALSE, &view.viewProjection[0][0]);
    glUniform3f(gp->cameraPos, view.position.x, view.position.y, view.position.z);
    glUniform1f(gp->groundHeight, look.groundHeight);
    glUniform1f(gp->radius, view.fog.end);
    glUniform2f(gp->fog, view.fog.start, view.fog.end);
    glUniform3f(gp->fogColor, look.fog.x, look.fog.y, look.fog.z);
    glUniform3f(gp->skyHorizon, look.skyHorizon.x, look.skyHorizon.y, look.skyHorizon.z);
    glUniform3f(gp->sunDir, look.sunDir.x, look.sunDir.y, look.sunDir.z);
    glUniform3f(gp->sunColor, look.sun.x, look.sun.y, look.sun.z);
    glUniform3f(gp->ground1, look.ground1.x, look.ground1.y, look.ground1.z);
    glUniform3f(gp->ground2, look.ground2.x, look.ground2.y, look.ground2.z);
    // Game time, wrapped so that the waves keep their float precision in long sessions.
    glUniform1f(gp->time, static_cast<float>(std::fmod(runtime.Now(), 3600.0)));
    glDepthMask(GL_TRUE);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    ++stats.drawCalls;
  }
  glUseProgram(skyProgram.Id());
  glUniform3f(su.right, view.right.x, view.right.y, view.right.z);
  glUniform3f(su.up, view.up.x, view.up.y, view.up.z);
  glUniform3f(su.forward, view.forward.x, view.forward.y, view.forward.z);
  glUniform2f(su.tanHalf, view.tanHalf.x, view.tanHalf.y);
  glUniform3f(su.skyTop, look.skyTop.x, look.skyTop.y, look.skyTop.z);
  glUniform3f(su.skyHorizon, look.skyHorizon.x, look.skyHorizon.y, look.skyHorizon.z);
  glUniform3f(su.fogColor, look.fog.x, look.fog.y, look.fog.z);
  glUniform3f(su.sunDir, look.sunDir.x, look.sunDir.y, look.sunDir.z);
  glUniform3f(su.sunColor, look.sun.x, look.sun.y, look.sun.z);
  // At the far plane behind everything drawn, and only above the horizon: below it the
  // sky is the haze, which the clear has put there already (every pixel a pass touches
  // costs, covered or not).
  const Vector2 rows = SkyRows(view);
  if (rows.x < rows.y) {
    glUniform2f(su.rows, rows.x, rows.y);
    glDepthMask(GL_FALSE);
    glDrawArrays(GL_TRIANGLES, 0, kSkyGridCells * 6);
    ++stats.drawCalls;
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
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

void SceneDrawer::Impl::DrawCamera(const Camera& camera, const PixelRect& rect, bool target, const Look& look,
                                   FrameStats& stats) {
  const CameraView view = CameraView::Of(camera, static_cast<float>(rect.width) / static_cast<float>(rect.height),
                                         look.fogEnd);
  const bool shadows = look.sky && look.shadowStrength > 0 && DrawShadowMap(view, look, stats);
  glViewport(rect.x, rect.y, rect.width, rect.height);
  glScissor(rect.x, rect.y, rect.width, rect.height);
  glEnable(GL_SCISSOR_TEST);
  // The window is opaque: alpha 1, so that a screenshot shows what the player sees. A
  // target texture keeps the alpha (premultiplied), so a transparent clear shows the panel
  // under the picture.
  Color clear = look.sky ? Color{look.fog.x, look.fog.y, look.fog.z, 1} : camera.clearColor;
  clear.a = target ? std::clamp(clear.a, 0.0f, 1.0f) : 1.0f;
  glClearColor(clear.r * clear.a, clear.g * clear.a, clear.b * clear.a, clear.a);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  DrawMeshes(view, clear, look, shadows, stats);
  DrawEffects(view, clear, stats);
  glDisable(GL_SCISSOR_TEST);
  ++stats.cameras;
}

SceneDrawer::SceneDrawer(Runtime& runtime) : m_impl(std::make_unique<Impl>(runtime)) {
  Impl& d = *m_impl;
  d.BuildPrograms();
  d.emptyVao = MakeVertexArray();
  // The sun's depth map: compared on sampling, filtered, so each tap is a soft 2 × 2. Its
  // storage is made on first use: a world without shadows holds none.
  d.shadowMap = MakeLinearTexture();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  d.shadowFbo = MakeFramebuffer();
  d.instanceBuffer = MakeBuffer();
  d.effectBuffer = MakeBuffer();
  d.effectVao = MakeVertexArray();
  glBindVertexArray(d.effectVao.Get());
  glBindBuffer(GL_ARRAY_BUFFER, d.effectBuffer.Get());
  SetVertexInputs(sizeof(EffectVertex),
                  {{3, offsetof(EffectVertex, x)}, {4, offsetof(EffectVertex, r)}, {2, offsetof(EffectVertex, u)}});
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

void SceneDrawer::Collect() {
  Impl& d = *m_impl;
  d.collector.Collect(d.runtime.GetScene());
  d.collected = true;
}

void SceneDrawer::Draw(int widthPx, int heightPx, FrameStats& stats) {
  Impl& d = *m_impl;
  ++d.frame;
  if (!d.collected) d.collector.Collect(d.runtime.GetScene());
  d.collected = false;
  const Look look = Look::Of(d.collector.Environment());
  for (const Camera* camera : d.collector.Cameras()) {
    if (!camera->targetTexture.empty()) continue;  // drawn when a camera image asks for it
    const PixelRect rect = ViewportPixels(camera->viewport, widthPx, heightPx);
    if (!rect.Empty()) d.DrawCamera(*camera, rect, false, look, stats);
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
        // Today's light on the camera's clear colour: the shop's preview is no part of the world.
        if (!rect.Empty()) d.DrawCamera(*camera, rect, true, Look{}, stats);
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

}  // namespace rt::window
