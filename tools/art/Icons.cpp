#include "Icons.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "ArtImage.h"
#include "GameTypes.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"
#include "rt/core/Transform.h"
#include "rt/data/Assets.h"
#include "rt/data/Template.h"
#include "rt/motion/Animation.h"
#include "rt/render/Mesh.h"
#include "rt/render/Render.h"
#include "rt/window/Gl.h"
#include "rt/window/SceneDrawer.h"

namespace art {

namespace {

// Drawn this many times larger and shrunk: the edges come out smooth.
constexpr int kSuper = 4;
constexpr int kDrawSize = kIconSize * kSuper;
// Three-quarter front: the figure faces -Z; the camera stands off its right shoulder, on
// the side the sun lights, a little above the head's height.
constexpr float kYawDeg = 32;
constexpr float kPitchDeg = 10;
constexpr float kFieldOfView = 18;
// The figure's box fills this much of the frame's half-height.
constexpr float kFill = 0.93f;
// A soft contact shadow on the ground round the feet, and a thin outline round the figure.
constexpr float kShadowRadius = 0.55f;
constexpr float kShadowAlpha = 0.3f;
constexpr float kOutlinePx = 2.5f;

// A hidden window with a GL context, on SDL's offscreen driver when there is no display.
class GlContext {
 public:
  GlContext(int width, int height) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw std::runtime_error(std::string("SDL video: ") + SDL_GetError());
    // One extra load keeps the GL library in after SDL_Quit, so that the leak checker of a
    // sanitizer build can still name what the driver keeps for the process.
    SDL_GL_LoadLibrary(nullptr);
    for (rt::window::GlApi api : {rt::window::GlApi::Core33, rt::window::GlApi::Es30}) {
      const bool es = api == rt::window::GlApi::Es30;
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
      SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
      SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
      m_window = SDL_CreateWindow("shop_art", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
      if (m_window != nullptr) m_context = SDL_GL_CreateContext(m_window);
      if (m_context != nullptr) {
        rt::window::SetCurrentApi(api);
        return;
      }
      if (m_window != nullptr) SDL_DestroyWindow(m_window);
      m_window = nullptr;
    }
    throw std::runtime_error(std::string("no GL context: ") + SDL_GetError());
  }
  ~GlContext() {
    if (m_context != nullptr) SDL_GL_DeleteContext(m_context);
    if (m_window != nullptr) SDL_DestroyWindow(m_window);
  }
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

 private:
  SDL_Window* m_window = nullptr;
  SDL_GLContext m_context = nullptr;
};

// The bound framebuffer as RGB in 0..1, top row first.
std::vector<float> ReadRgb(int size) {
  std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  std::vector<float> rgb(static_cast<size_t>(size) * size * 3);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      for (int c = 0; c < 3; ++c)
        rgb[(static_cast<size_t>(size - 1 - y) * size + x) * 3 + c] = px[(static_cast<size_t>(y) * size + x) * 4 + c] / 255.0f;
  return rgb;
}

// Every corner of every drawn mesh's box, in world space.
std::vector<rt::Vector3> MeshCorners(const rt::GameObject& model) {
  std::vector<rt::Vector3> corners;
  for (const auto& renderer : model.GetComponentsInChildren<rt::MeshRenderer>()) {
    const auto filter = renderer->GetGameObject().GetComponent<rt::MeshFilter>();
    if (!filter || !renderer->ActiveAndEnabled()) continue;
    const rt::Vector3 h = 0.5f * filter->size;
    for (int k = 0; k < 8; ++k)
      corners.push_back(renderer->GetTransform().TransformPoint({k & 1 ? h.x : -h.x, k & 2 ? h.y : -h.y, k & 4 ? h.z : -h.z}));
  }
  return corners;
}

void HideFires(rt::Transform& t) {
  if (t.GetGameObject().Name().starts_with("fire_")) t.GetGameObject().SetActive(false);
  for (int c = 0; c < t.ChildCount(); ++c) HideFires(t.GetChild(c));
}

struct View {
  float tanHalf;
  const rt::Transform* camera;
  // Frame coordinates: -1..1 across and up.
  bool Project(const rt::Vector3& world, float& u, float& v) const {
    const rt::Vector3 p = camera->InverseTransformPoint(world);
    if (p.z <= 1e-3f) return false;
    u = p.x / (p.z * tanHalf);
    v = p.y / (p.z * tanHalf);
    return true;
  }
  // Pixel of the icon (x from the left, y from the top).
  void Pixel(float u, float v, float& x, float& y) const {
    x = (u * 0.5f + 0.5f) * kIconSize;
    y = (0.5f - v * 0.5f) * kIconSize;
  }
};

// Stands the camera so that the points fill the frame, centred.
void Frame(rt::Transform& camera, const std::vector<rt::Vector3>& points) {
  rt::Vector3 lo(1e9f), hi(-1e9f);
  for (const rt::Vector3& p : points) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  rt::Vector3 target = 0.5f * (lo + hi);
  const float yaw = glm::radians(kYawDeg), pitch = glm::radians(kPitchDeg);
  const rt::Vector3 back(-std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch));
  const float tanHalf = std::tan(glm::radians(kFieldOfView / 2));
  float distance = glm::length(hi - lo) / tanHalf;
  const View view{tanHalf, &camera};
  for (int pass = 0; pass < 6; ++pass) {
    camera.SetPosition(target + distance * back);
    camera.LookAt(target);
    float u0 = 1e9f, u1 = -1e9f, v0 = 1e9f, v1 = -1e9f;
    for (const rt::Vector3& p : points) {
      float u = 0, v = 0;
      if (!view.Project(p, u, v)) continue;
      u0 = std::min(u0, u);
      u1 = std::max(u1, u);
      v0 = std::min(v0, v);
      v1 = std::max(v1, v);
    }
    // Move the target by the frame's offset at its depth, and come nearer or go back.
    const float half = std::max(u1 - u0, v1 - v0) / 2;
    target += distance * tanHalf * (0.5f * (u0 + u1) * camera.Right() + 0.5f * (v0 + v1) * camera.Up());
    distance *= half / kFill;
  }
  camera.SetPosition(target + distance * back);
  camera.LookAt(target);
}

// The drawing over black and over white give colour and alpha: over black a pixel is
// a·c, over white a·c + (1 − a). Exact for opaque meshes and for blended effects alike.
Image Unblend(const std::vector<float>& black, const std::vector<float>& white, int size) {
  Image img(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const size_t i = (static_cast<size_t>(y) * size + x) * 3;
      float gap = 0;
      for (int c = 0; c < 3; ++c) gap += white[i + c] - black[i + c];
      const float a = std::clamp(1 - gap / 3, 0.0f, 1.0f);
      img.At(x, y) = {std::min(black[i], a), std::min(black[i + 1], a), std::min(black[i + 2], a), a};
    }
  return img;
}

// A soft oval on the ground under the feet: the projection of a disc round the origin.
void DrawShadow(Image& img, const View& view) {
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (int k = 0; k < 32; ++k) {
    const float ang = static_cast<float>(k) * 6.2831853f / 32;
    float u = 0, v = 0, x = 0, y = 0;
    if (!view.Project({kShadowRadius * std::cos(ang), 0, kShadowRadius * std::sin(ang)}, u, v)) continue;
    view.Pixel(u, v, x, y);
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  }
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
  const Rgba ink = Hex("#1B2A4A");
  for (int y = 0; y < img.Height(); ++y)
    for (int x = 0; x < img.Width(); ++x) {
      const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float t = std::clamp((1 - r) / 0.7f, 0.0f, 1.0f);
      img.Over(x, y, Cover(ink, kShadowAlpha * t * t * (3 - 2 * t)));
    }
}

// The figure over a thin dark outline (its alpha grown by a few pixels), over its shadow.
Image Finish(const Image& figure, const View& view) {
  Image out(figure.Width(), figure.Height());
  DrawShadow(out, view);
  const std::vector<float> grown = figure.BlurredAlpha(1);
  const Rgba line = Hex("#1B2A4A", 0.85f);
  Image outline(figure.Width(), figure.Height());
  for (int y = 0; y < figure.Height(); ++y)
    for (int x = 0; x < figure.Width(); ++x) {
      const float a = grown[static_cast<size_t>(y) * figure.Width() + x];
      outline.At(x, y) = Cover(line, std::clamp(a * kOutlinePx * 2, 0.0f, 1.0f));
    }
  out.Over(outline, 0, 0);
  out.Over(figure, 0, 0);
  return out;
}

}  // namespace

std::vector<IconJob> ReadIconList(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read the icon list " + file.string());
  std::vector<IconJob> jobs;
  try {
    const nlohmann::json list = nlohmann::json::parse(in);
    for (const nlohmann::json& entry : list.at("icons"))
      jobs.push_back({entry.at("model").get<std::string>(), entry.at("icon").get<std::string>()});
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(file.string() + ": " + e.what());
  }
  return jobs;
}

int RenderIcons(const std::filesystem::path& assets, const std::vector<IconJob>& jobs) {
  GlContext gl(kDrawSize, kDrawSize);
  rt::Runtime runtime({.assetsDir = assets, .adNetwork = false});
  game::RegisterGameTypes(runtime.GetTypes());
  rt::window::SceneDrawer drawer(runtime);

  rt::GameObject& cameraObject = runtime.GetScene().CreateObject("IconCamera");
  rt::Camera& camera = cameraObject.AddComponent<rt::Camera>();
  camera.fieldOfView = kFieldOfView;
  camera.nearClip = 0.1f;
  camera.farClip = 100;

  int failed = 0;
  for (const IconJob& job : jobs) {
    rt::LogCapture log;
    rt::TemplatePtr tpl = runtime.GetAssets().LoadTemplate(job.model);
    if (!tpl) {
      std::fprintf(stderr, "shop_art: %s: no such template\n", job.model.c_str());
      for (const std::string& line : log.Lines()) std::fprintf(stderr, "  %s\n", line.c_str());
      ++failed;
      continue;
    }
    rt::GameObject& model = tpl->Instantiate(runtime.GetScene(), nullptr);
    // Standing still: the speed-up fires stay out of the picture.
    HideFires(model.GetTransform());
    if (auto animation = model.GetComponent<rt::Animation>()) animation->Play("idle");
    runtime.Step(0);

    std::vector<rt::Vector3> points = MeshCorners(model);
    for (int k = 0; k < 16; ++k) {
      const float ang = static_cast<float>(k) * 6.2831853f / 16;
      points.push_back({kShadowRadius * std::cos(ang), 0, kShadowRadius * std::sin(ang)});
    }
    Frame(cameraObject.GetTransform(), points);

    std::vector<float> over[2];
    for (int pass = 0; pass < 2; ++pass) {
      const float bg = pass == 0 ? 0.0f : 1.0f;
      camera.clearColor = {bg, bg, bg, 1};
      glViewport(0, 0, kDrawSize, kDrawSize);
      rt::window::FrameStats stats;
      drawer.Draw(kDrawSize, kDrawSize, stats);
      glFinish();
      over[pass] = ReadRgb(kDrawSize);
    }
    const std::string errors = rt::window::TakeGlErrors();
    const View view{std::tan(glm::radians(kFieldOfView / 2)), &cameraObject.GetTransform()};
    const Image icon = Finish(Unblend(over[0], over[1], kDrawSize).Shrink(kSuper), view);

    const std::filesystem::path file = assets / (job.icon + ".png");
    std::filesystem::create_directories(file.parent_path());
    bool ok = errors.empty() && log.ErrorCount() == 0 && icon.SavePng(file.string());
    if (!errors.empty()) std::fprintf(stderr, "shop_art: %s: GL errors: %s\n", job.icon.c_str(), errors.c_str());
    for (const std::string& line : log.Lines())
      if (line.starts_with("error: ")) std::fprintf(stderr, "shop_art: %s: %s\n", job.model.c_str(), line.c_str());
    if (ok) {
      std::printf("wrote %s\n", file.string().c_str());
    } else {
      ++failed;
    }
    rt::Destroy(model);
    runtime.Step(0);
  }
  return failed;
}

}  // namespace art
