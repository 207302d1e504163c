#include "rt/window/UiDrawer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/GameObject.h"
#include "rt/ui/Sprite.h"
#include "rt/ui/Ui.h"
#include "rt/window/Gl.h"
#include "rt/window/GlyphCache.h"
#include "rt/window/SceneDrawer.h"
#include "rt/window/UiBatch.h"
#include "rt/window/UiBuilder.h"
#include "rt/window/UiSpriteAtlas.h"

namespace rt::window {

namespace {

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Once for the process, whichever thread decodes first.
void InitPng() {
  static std::once_flag once;
  std::call_once(once, [] { IMG_Init(IMG_INIT_PNG); });
}

/// The PNG's pixels as RGBA; null with the decoder's reason when it cannot be decoded.
SDL_Surface* DecodePng(const std::string& bytes, std::string& why) {
  SDL_Surface* loaded = IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
  SDL_Surface* rgba = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
  if (!loaded) why = IMG_GetError();
  else if (!rgba) why = SDL_GetError();
  if (loaded) SDL_FreeSurface(loaded);
  return rgba;
}

// Null for a file that cannot be read or decoded: the layout reads it again and says why.
SDL_Surface* ReadAndDecode(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why;
  return in ? DecodePng(bytes, why) : nullptr;
}

// Pictures decoded from the start of the run, before SDL's video, for the first layout.
// Its threads take files by one counter: the early one, then the layout's two when it comes.
struct EarlyPictures {
  std::vector<std::filesystem::path> files;
  std::vector<SDL_Surface*> out;
  std::atomic<size_t> next{0};
  SDL_Thread* thread = nullptr;

  void Work() {
    for (size_t i; (i = next.fetch_add(1)) < files.size();) out[i] = ReadAndDecode(files[i]);
  }
  // Ended and freed at exit when no layout took them (a window that did not open).
  ~EarlyPictures() {
    if (thread != nullptr) SDL_WaitThread(thread, nullptr);
    for (SDL_Surface* s : out)
      if (s) SDL_FreeSurface(s);
  }
};

std::mutex g_earlyMutex;
bool g_earlyStarted = false;
std::unique_ptr<EarlyPictures> g_early;

std::unique_ptr<EarlyPictures> TakeEarlyPictures() {
  std::lock_guard lock(g_earlyMutex);
  return std::move(g_early);
}

// Pixels to clip space; the rounded shape's coverage from its signed distance, so panels
// get smooth corners and edges while glyphs and sprites (inside a shape of their own size)
// are fully covered. A quad reads the glyph atlas or the draw's picture (constant over the
// quad, so the branch is uniform across it). Colours are blended premultiplied.
constexpr const char* kVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec3 aShape;
layout(location = 4) in vec4 aColor;
layout(location = 5) in float aSource;
uniform vec2 uViewport;
out vec2 vUv;
out vec2 vLocal;
out vec3 vShape;
out vec4 vColor;
flat out float vSource;
void main() {
  vUv = aUv;
  vSource = aSource;
  vLocal = aLocal;
  vShape = aShape;
  vColor = vec4(aColor.rgb * aColor.a, aColor.a);
  gl_Position = vec4(aPos / uViewport * 2.0 - 1.0, 0.0, 1.0);
}
)";
constexpr const char* kFragment = R"(
uniform sampler2D uGlyphs;
uniform sampler2D uPicture;
in vec2 vUv;
in vec2 vLocal;
in vec3 vShape;
in vec4 vColor;
flat in float vSource;
layout(location = 0) out vec4 fragColor;
void main() {
  vec2 q = abs(vLocal) - vShape.xy + vec2(vShape.z);
  float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
  float cover = clamp(0.5 - d, 0.0, 1.0);
  vec4 texel = vSource > 0.5 ? texture(uPicture, vUv) : texture(uGlyphs, vUv);
  fragColor = texel * vColor * cover;
}
)";

}  // namespace

struct UiDrawer::Impl final : UiSpriteTextures {
  Impl(Runtime& rt, const std::filesystem::path& fontFile)
      : runtime(rt), glyphs({fontFile, kDefaultFont}), builder(&glyphs, this) {}
  ~Impl() override { DropDecoded(); }

  UiSpritePlace PlaceOf(const Sprite& sprite) override {
    const std::string& key = sprite.File().native();
    auto it = sprites.find(key);
    if (it != sprites.end()) return it->second;
    if (failed.count(key)) return {};
    UiSpritePlace place = Load(sprite);
    if (place.texture == 0) {
      failed.insert(key);
      return {};
    }
    return sprites.emplace(key, place).first->second;
  }

  uint32_t CameraTextureOf(std::string_view name, int widthPx, int heightPx) override {
    return scene ? scene->TargetTexture(name, widthPx, heightPx) : 0;
  }

  // The sprite's pixels into an atlas page when it suits one, else into a texture of its
  // own (as large as the GPU allows).
  UiSpritePlace Load(const Sprite& sprite) {
    // The loader found the file below the assets folder already.
    std::ifstream in(sprite.File(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in) {
      Log::Error("sprite " + sprite.Path() + ": cannot be decoded: cannot be read");
      return {};
    }
    std::string why;
    SDL_Surface* rgba = nullptr;
    if (auto ahead = decoded.find(sprite.File().native()); ahead != decoded.end()) {
      rgba = ahead->second;
      decoded.erase(ahead);
    } else {
      rgba = DecodePng(bytes, why);
    }
    SDL_Surface* keep = rgba;
    UiSpritePlace place;
    SpritePlace at;
    if (rgba) place.opaque = Opaque(*rgba);
    if (rgba && spriteAtlas.Allocate(rgba->w, rgba->h, at)) {
      SDL_LockSurface(rgba);
      Upload(at, static_cast<uint8_t*>(rgba->pixels), rgba->pitch);
      SDL_UnlockSurface(rgba);
      const float side = static_cast<float>(spriteAtlas.PageSide());
      place.texture = pages[static_cast<size_t>(at.page)].Get();
      place.uv0 = {static_cast<float>(at.x) / side, static_cast<float>(at.y) / side};
      place.uv1 = {static_cast<float>(at.x + at.w) / side, static_cast<float>(at.y + at.h) / side};
    } else if (rgba) {
      keep = nullptr;
      SDL_FreeSurface(rgba);
      Texture t = TextureFromImage(bytes.data(), bytes.size(), {false, true, GL_CLAMP_TO_EDGE}, why);
      if (t) {
        place.texture = t.Get();
        own.push_back(std::move(t));
      }
    }
    if (keep) SDL_FreeSurface(keep);
    if (place.texture == 0) Log::Error("sprite " + sprite.Path() + ": cannot be decoded: " + why);
    return place;
  }

  // Before the first layout the pictures the shown UI uses are decoded on a worker while
  // the first atlas page is made (the GL zero-fills its 21 MB), then by both threads; where
  // the window made the page ahead (TakeFirstPage), by both threads at once. Only
  // what decoded is kept, for Load to take; a picture that did not is read again there, which
  // logs why. What the layout did not take is freed after it.
  void DecodeAhead() {
    decodedAhead = true;
    std::unique_ptr<EarlyPictures> early = TakeEarlyPictures();
    std::vector<std::filesystem::path>& files = firstLayoutPictures;
    std::unordered_set<std::string> seen;
    bool pageNeeded = false;
    std::vector<Canvas*> canvases;
    runtime.GetUi().CanvasesInDrawOrder(canvases);
    auto visit = [&](auto& self, const GameObject& o) -> void {
      if (!o.ActiveInHierarchy()) return;
      if (Ref<Image> image = o.GetComponent<Image>(); image && image->ActiveAndEnabled()) {
        const Sprite& sprite = image->ShownSprite();
        if (sprite && seen.insert(sprite.File().native()).second) {
          files.push_back(sprite.File());
          pageNeeded = pageNeeded || UiSpriteAtlas::Suits(sprite.Width(), sprite.Height());
        }
      }
      const Transform& t = o.GetTransform();
      for (int i = 0; i < t.ChildCount(); ++i) self(self, t.GetChild(i).GetGameObject());
    };
    for (Canvas* canvas : canvases) visit(visit, canvas->GetGameObject());
    if (files.empty()) return;
    // What the early thread has (or is decoding) is not decoded again here.
    std::vector<std::filesystem::path> rest;
    if (early) {
      std::unordered_set<std::string> ahead;
      for (const std::filesystem::path& f : early->files) ahead.insert(f.native());
      for (const std::filesystem::path& f : files)
        if (!ahead.count(f.native())) rest.push_back(f);
    } else {
      rest = files;
    }
    std::vector<SDL_Surface*> out(rest.size(), nullptr);
    std::atomic<size_t> next{0};
    auto decodeNext = [&] {
      if (early) early->Work();
      for (size_t i; (i = next.fetch_add(1)) < rest.size();) out[i] = ReadAndDecode(rest[i]);
    };
    // An SDL thread, so that the decoder's error text kept per thread is freed when it ends.
    auto body = [](void* work) {
      (*static_cast<decltype(decodeNext)*>(work))();
      return 0;
    };
    SDL_Thread* worker = SDL_CreateThread(body, "decode", &decodeNext);
    if (pageNeeded) EnsurePage(0);
    decodeNext();
    if (worker) SDL_WaitThread(worker, nullptr);
    for (size_t i = 0; i < rest.size(); ++i)
      if (out[i]) decoded.emplace(rest[i].native(), out[i]);
    if (early) {
      if (early->thread) SDL_WaitThread(early->thread, nullptr);
      early->thread = nullptr;
      for (size_t i = 0; i < early->files.size(); ++i) {
        SDL_Surface*& s = early->out[i];
        if (s && seen.count(early->files[i].native()) && decoded.emplace(early->files[i].native(), s).second) s = nullptr;
      }
    }
  }

  void DropDecoded() {
    for (auto& [file, surface] : decoded) SDL_FreeSurface(surface);
    decoded.clear();
  }

  void EnsurePage(int at) {
    while (pages.size() <= static_cast<size_t>(at)) pages.push_back(MakeAtlasPage());
  }

  static bool Opaque(SDL_Surface& rgba) {
    SDL_LockSurface(&rgba);
    bool all = true;
    for (int y = 0; y < rgba.h && all; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(rgba.pixels) + static_cast<size_t>(y) * rgba.pitch;
      for (int x = 0; x < rgba.w; ++x)
        if (row[x * 4 + 3] != 255) {
          all = false;
          break;
        }
    }
    SDL_UnlockSurface(&rgba);
    return all;
  }

  // A sprite's block and its first mip levels into its page (made on first use).
  void Upload(const SpritePlace& at, uint8_t* rgba, int pitch) {
    const int w = at.w, h = at.h;
    // Premultiplied, like everything the UI blends.
    for (int y = 0; y < h; ++y) {
      uint8_t* row = rgba + static_cast<size_t>(y) * pitch;
      for (int x = 0; x < w; ++x) {
        const unsigned a = row[x * 4 + 3];
        for (int k = 0; k < 3; ++k) row[x * 4 + k] = static_cast<uint8_t>((row[x * 4 + k] * a + 127) / 255);
      }
    }
    EnsurePage(at.page);
    int bw = 0, bh = 0;
    glActiveTexture(GL_TEXTURE0);
    UiSpriteAtlas::Block(rgba, w, h, pitch, block, bw, bh);
    glBindTexture(GL_TEXTURE_2D, pages[static_cast<size_t>(at.page)].Get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int x = UiSpriteAtlas::BlockX(at), y = UiSpriteAtlas::BlockY(at);
    for (int level = 0;; ++level) {
      glTexSubImage2D(GL_TEXTURE_2D, level, x, y, bw, bh, GL_RGBA, GL_UNSIGNED_BYTE, block.data());
      if (level + 1 >= UiSpriteAtlas::kLevels) break;
      HalveRgba(block, bw, bh, half);
      block.swap(half);
      bw /= 2;
      bh /= 2;
      x /= 2;
      y /= 2;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
  }

  // Sends the atlas rows that changed (all of it after a growth).
  void UploadAtlas() {
    GlyphAtlas& atlas = glyphs.Atlas();
    glActiveTexture(GL_TEXTURE0);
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
  std::pair<int, int> laidOut{-1, -1};  // Layout ran for the coming Draw at this size
  Program program;
  GLint uViewport = -1;
  VertexArray vao;
  Buffer vertices;
  Buffer indices;
  size_t vertexBytes = 0;  // capacity of the vertex buffer
  uint32_t indexQuads = 0;
  Texture atlasTexture;
  int atlasSide = 0;  // of the texture as last sent
  UiSpriteAtlas spriteAtlas;
  std::vector<Texture> pages;  // of the sprite atlas
  std::vector<Texture> own;    // sprites too large for a page
  std::vector<uint8_t> block, half;
  std::unordered_map<std::string, UiSpritePlace> sprites;
  std::unordered_set<std::string> failed;
  std::unordered_map<std::string, SDL_Surface*> decoded;  // by DecodeAhead, until Load takes them
  bool decodedAhead = false;
  std::vector<std::filesystem::path> firstLayoutPictures;
};

UiDrawer::UiDrawer(Runtime& runtime, std::filesystem::path fontFile)
    : m_impl(std::make_unique<Impl>(runtime, fontFile)) {
  Impl& m = *m_impl;
  m.program = Program(kVertex, kFragment);
  if (!m.program) throw std::runtime_error("UI shader: " + m.program.Error());
  m.uViewport = m.program.Uniform("uViewport");
  // One texture unit for every draw; the program keeps it.
  glUseProgram(m.program.Id());
  glUniform1i(m.program.Uniform("uGlyphs"), 0);
  glUniform1i(m.program.Uniform("uPicture"), 1);
  glUseProgram(0);
  InitPng();

  m.atlasTexture = MakeLinearTexture();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Coverage in one channel, read as premultiplied white.
  for (GLenum c : {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B, GL_TEXTURE_SWIZZLE_A})
    glTexParameteri(GL_TEXTURE_2D, c, GL_RED);
  m.UploadAtlas();
  glBindTexture(GL_TEXTURE_2D, 0);
  m.builder = UiBuilder(&m.glyphs, &m);

  m.vao = MakeVertexArray();
  m.vertices = MakeBuffer();
  m.indices = MakeBuffer();
  glBindVertexArray(m.vao.Get());
  glBindBuffer(GL_ARRAY_BUFFER, m.vertices.Get());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices.Get());
  SetVertexInputs(sizeof(UiVertex), {{2, offsetof(UiVertex, x)},
                                     {2, offsetof(UiVertex, u)},
                                     {2, offsetof(UiVertex, lx)},
                                     {3, offsetof(UiVertex, hx)},
                                     {4, offsetof(UiVertex, color), GL_UNSIGNED_BYTE},
                                     {1, offsetof(UiVertex, source)}});
  m.EnsureIndices(1024);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

UiDrawer::~UiDrawer() = default;

Texture UiDrawer::MakeAtlasPage() {
  const int side = UiSpriteAtlas().PageSide();
  glActiveTexture(GL_TEXTURE0);
  Texture page = MakeTexture();
  glBindTexture(GL_TEXTURE_2D, page.Get());
  for (int level = 0; level < UiSpriteAtlas::kLevels; ++level)
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, side >> level, side >> level, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, UiSpriteAtlas::kLevels - 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  return page;
}

void UiDrawer::TakeFirstPage(Texture page) {
  if (page && m_impl->pages.empty()) m_impl->pages.push_back(std::move(page));
}

const std::vector<std::filesystem::path>& UiDrawer::FirstLayoutPictures() const { return m_impl->firstLayoutPictures; }

void UiDrawer::SetSceneDrawer(SceneDrawer* scene) { m_impl->scene = scene; }

void UiDrawer::Layout(int widthPx, int heightPx) {
  Impl& m = *m_impl;
  if (!m.decodedAhead) m.DecodeAhead();
  m.builder.Build(m.runtime, widthPx, heightPx, m.batch);
  m.DropDecoded();
  m.laidOut = {widthPx, heightPx};
}

bool UiDrawer::CoversWindow() const { return m_impl->builder.CoversWindow(); }

void UiDrawer::Draw(int widthPx, int heightPx, FrameStats& stats) {
  Impl& m = *m_impl;
  if (m.laidOut != std::pair{widthPx, heightPx}) m.builder.Build(m.runtime, widthPx, heightPx, m.batch);
  m.laidOut = {-1, -1};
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
  glBindTexture(GL_TEXTURE_2D, m.atlasTexture.Get());
  glActiveTexture(GL_TEXTURE1);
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

  uint32_t bound = 0;
  for (const UiDraw& d : m.batch.Draws()) {
    if (d.texture != 0 && d.texture != bound) glBindTexture(GL_TEXTURE_2D, bound = d.texture);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.quads * 6), GL_UNSIGNED_INT,
                   BufferOffset(static_cast<size_t>(d.firstQuad) * 6 * sizeof(uint32_t)));
    ++stats.drawCalls;
  }
  stats.uiQuads += static_cast<int>(quads);

  // Back to the frame's convention for whoever draws next.
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
  glDisable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}

void DecodePicturesAhead(std::vector<std::filesystem::path> files) {
  std::lock_guard lock(g_earlyMutex);
  if (g_earlyStarted || files.empty()) return;
  g_earlyStarted = true;
  auto early = std::make_unique<EarlyPictures>();
  early->out.assign(files.size(), nullptr);
  early->files = std::move(files);
  // An SDL thread, so that the decoder's error text kept per thread is freed when it ends.
  early->thread = SDL_CreateThread(
      [](void* work) {
        InitPng();
        static_cast<EarlyPictures*>(work)->Work();
        return 0;
      },
      "decode ahead", early.get());
  if (early->thread != nullptr) g_early = std::move(early);
}

std::vector<std::filesystem::path> StartScreenPictures(const std::filesystem::path& assetsDir) {
  // The start screen's images as the first frame shows them, the largest first.
  static constexpr const char* kFiles[] = {
      "UI/Logo.png",      "UI/Hint_Back.png", "UI/Button_Start.png", "UI/Icon_Skins.png",  "UI/Icon_Settings.png",
      "UI/Hint_Hand.png", "UI/Pill_Gold.png", "UI/Badge_Level.png",  "UI/Shop_Gold.png",
  };
  std::vector<std::filesystem::path> files;
  for (const char* file : kFiles) files.push_back(assetsDir / file);
  return files;
}

}  // namespace rt::window
