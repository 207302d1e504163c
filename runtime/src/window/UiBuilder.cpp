#include "rt/window/UiBuilder.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"
#include "rt/ui/Ui.h"
#include "rt/window/AdOverlayLayout.h"

namespace rt::window {

namespace {

Vector2 XY(const Vector3& v) { return {v.x, v.y}; }

Vector2 UnitOr(Vector2 v, Vector2 fallback) {
  float len = std::sqrt(v.x * v.x + v.y * v.y);
  return len > 1e-6f ? v / len : fallback;
}

float Luminance(const Color& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// A panel that covers the whole canvas is a veil: square corners, so that it meets the
// window's edges.
bool CoversCanvas(const UiRect& r, Vector2 canvas) {
  return r.min.x <= 1 && r.min.y <= 1 && r.max.x >= canvas.x - 1 && r.max.y >= canvas.y - 1;
}

}  // namespace

// How an object's subtree is shown: moved and scaled (a pressed button, in canvas units,
// before the fit) and its colours darkened, greyed or faded.
struct UiBuilder::Look {
  float scale = 1;
  Vector2 offset{0, 0};
  float dark = 1;       // images and panels
  float textDark = 1;   // labels: a pressed button's label stays readable
  float grey = 0;
  float alpha = 1;

  Color Apply(Color c, bool text = false) const {
    if (grey > 0) {
      float l = Luminance(c);
      c.r += (l - c.r) * grey;
      c.g += (l - c.g) * grey;
      c.b += (l - c.b) * grey;
    }
    const float k = text ? textDark : dark;
    return {c.r * k, c.g * k, c.b * k, c.a * alpha};
  }
  Vector2 Map(Vector2 canvas) const { return canvas * scale + offset; }
};

UiBuilder::UiBuilder(GlyphCache* glyphs, UiSpriteTextures* sprites) : m_glyphs(glyphs), m_sprites(sprites) {}

void UiBuilder::Build(Runtime& runtime, int widthPx, int heightPx, UiBatch& out) {
  m_fit = CanvasFit::For(widthPx, heightPx);
  m_width = std::max(widthPx, 1);
  m_height = std::max(heightPx, 1);
  // A glyph that did not fit leaves the atlas cleared and the frame laid out again with
  // fresh places; when one frame's text does not fit even in an empty atlas, it is grown
  // until it does. At the largest size the frame keeps what fitted: its places stay valid.
  for (bool cleared = false;; cleared = true) {
    out.Clear();
    m_coversWindow = false;
    BuildOnce(runtime, out);
    if (!m_glyphs || !m_glyphs->Overflowed() || (cleared && !m_glyphs->CanGrow())) break;
    m_glyphs->StartOver(cleared);
  }
}

void UiBuilder::BuildOnce(Runtime& runtime, UiBatch& out) {
  runtime.GetUi().UpdateLayouts();  // cells shown or hidden since the widget step
  runtime.GetUi().CanvasesInDrawOrder(m_canvases);
  for (Canvas* canvas : m_canvases) Visit(canvas->GetGameObject(), *canvas, Look{}, runtime, out);
  if (SimulatedAds* ads = SimulatedAds::Current()) {
    AdOverlay overlay = ads->Overlay();
    if (overlay.kind == AdOverlay::Kind::None) m_adKind = AdOverlay::Kind::None;
    else BuildAdOverlay(overlay, AdProgress(runtime, overlay), out);
  }
}

void UiBuilder::Panel(const QuadFrame& f, float radius, const Color& c, UiBatch& out) {
  const GlyphAtlas* atlas = m_glyphs ? &m_glyphs->Atlas() : nullptr;
  Vector2 white = atlas ? Vector2(atlas->WhiteU(), atlas->WhiteV()) : Vector2(0, 0);
  out.Panel(white, f, radius, ToRgba8(c));
}

UiBuilder::FadeCopy& UiBuilder::CopyFor(UiFade& fade) {
  FadeCopy* spare = nullptr;
  for (FadeCopy& c : m_fades) {
    if (c.fade.Get() == &fade) return c;
    if (!spare && !c.fade) spare = &c;  // of a fade that is gone
  }
  if (!spare) spare = &m_fades.emplace_back();
  spare->fade = Ref<UiFade>(&fade, fade.GetGameObject().Id());
  spare->object = Ref<GameObject>(&fade.GetGameObject(), fade.GetGameObject().Id());
  return *spare;
}

// An inactive object: the last pictures of the fades hidden with it (itself or below it)
// that still fade out, in its place in the drawing order. A copy inside another one that is
// drawn here is part of that one's picture already.
bool UiBuilder::ReplayFades(GameObject& obj, double now, UiBatch& out) {
  m_fading.clear();
  const uint32_t generation = m_glyphs ? m_glyphs->Atlas().Generation() : 0;
  for (FadeCopy& c : m_fades) {
    UiFade* fade = c.fade.Get();
    GameObject* at = c.object.Get();
    if (!fade || !at || fade->Shown() || c.hidings + 1 != fade->Hidings() || c.generation != generation ||
        c.width != m_width || c.height != m_height || fade->OutAlpha(now) <= 0)
      continue;
    for (Transform* t = &at->GetTransform(); t; t = t->Parent()) {
      if (&t->GetGameObject() != &obj) continue;
      m_fading.push_back(&c);
      break;
    }
  }
  bool any = false;
  for (FadeCopy* c : m_fading) {
    bool inner = false;
    for (FadeCopy* other : m_fading) {
      if (other == c) continue;
      for (Transform* t = c->object.Get()->GetTransform().Parent(); t && !inner; t = t->Parent())
        inner = &t->GetGameObject() == other->object.Get();
    }
    if (inner) continue;
    out.Replay(c->quads, 0, c->quads.Quads(), c->fade.Get()->OutAlpha(now));
    any = true;
  }
  return any;
}

void UiBuilder::Visit(GameObject& obj, const Canvas& root, const Look& look, Runtime& runtime, UiBatch& out) {
  if (!obj.ActiveSelf()) {
    if (!m_fades.empty()) ReplayFades(obj, runtime.Now(), out);
    return;
  }
  const bool isRoot = &obj == &root.GetGameObject();
  Image* image = nullptr;
  CameraImage* picture = nullptr;
  TextLabel* label = nullptr;
  Button* button = nullptr;
  Toggle* toggle = nullptr;
  Slider* slider = nullptr;
  UiFade* fade = nullptr;
  UiPulse* pulse = nullptr;
  UiTransform* layout = nullptr;
  for (const auto& c : obj.Components()) {
    Component* comp = c.get();
    if (!isRoot && dynamic_cast<Canvas*>(comp)) return;  // a canvas of its own, drawn in its turn
    if (!layout) layout = dynamic_cast<UiTransform*>(comp);  // the rect, as the pointer sees it
    if (!comp->ActiveAndEnabled()) continue;
    if (!image) image = dynamic_cast<Image*>(comp);
    if (!picture) picture = dynamic_cast<CameraImage*>(comp);
    if (!label) label = dynamic_cast<TextLabel*>(comp);
    if (!button) button = dynamic_cast<Button*>(comp);
    if (!toggle) toggle = dynamic_cast<Toggle*>(comp);
    if (!slider) slider = dynamic_cast<Slider*>(comp);
    if (!fade) fade = dynamic_cast<UiFade*>(comp);
    if (!pulse) pulse = dynamic_cast<UiPulse*>(comp);
  }

  Look mine = look;
  const double now = runtime.Now();
  const uint32_t firstQuad = out.Quads();
  if (fade) {
    // Fading in: clearer and away from its place, in canvas units as the parents map them.
    mine.alpha *= fade->InAlpha(now);
    mine.offset += fade->SlideOffset(now) * look.scale;
  }
  if (layout || isRoot) {
    // The object's rect, turned about its pivot by its world rotation about z.
    const UiRect rect = layout ? layout->Rect() : root.Rect();
    const Transform& t = obj.GetTransform();
    const Quaternion q = t.Rotation();
    const Vector2 ux = UnitOr(XY(q * Vector3(1, 0, 0)), {1, 0});
    const Vector2 uy = UnitOr(XY(q * Vector3(0, 1, 0)), {0, 1});
    const Vector2 pivot = XY(t.Position());
    const Vector2 d = rect.Center() - pivot;
    const Vector2 centre = pivot + ux * d.x + uy * d.y;
    const Vector3 s = t.LossyScale();
    // Scaled about a point of its own (canvas units), as seen through what the parents (and
    // a fade) already do.
    auto scaleAbout = [&](Vector2 point, float k) {
      const Vector2 c = mine.Map(point);
      mine.scale *= k;
      mine.offset = (mine.offset - c) * k + c;
    };
    auto scaleAboutCentre = [&](float k) { scaleAbout(centre, k); };
    if (button && !button->Interactable()) {
      mine.grey = 1;
      mine.dark *= 0.8f;
      mine.textDark *= 0.8f;
      mine.alpha *= 0.85f;
    } else if ((button || toggle) && runtime.GetUi().Pressed() == (button ? static_cast<Widget*>(button) : toggle)) {
      scaleAboutCentre(UiStyle::kPressedScale);
      mine.dark *= UiStyle::kPressedDarken;
      mine.textDark *= 0.92f;
    }
    // Pops start from the label as it stands, not as it swells.
    const Look unswollen = mine;
    if (pulse) {
      // About the point the text is aligned to, so a right-aligned number swells leftwards.
      const float k = pulse->ScaleAt(now);
      const TextAlign align = label ? ParseTextAlign(label->Alignment()) : TextAlign::Center;
      const float side = align == TextAlign::Left ? -0.5f : align == TextAlign::Right ? 0.5f : 0.0f;
      if (k != 1) scaleAbout(pivot + ux * (d.x + side * rect.Size().x) + uy * d.y, k);
    }
    QuadFrame f;
    f.centre = m_fit.ToPixels(mine.Map(centre));
    f.ux = ux;
    f.uy = uy;
    f.hw = rect.Size().x * 0.5f * mine.scale * m_fit.scale;
    f.hh = rect.Size().y * 0.5f * mine.scale * m_fit.scale;
    const float kx = std::abs(s.x) * mine.scale;
    const float ky = std::abs(s.y) * mine.scale;

    // A veil over the whole canvas reaches the window's edges too, beyond the canvas, and
    // has square corners.
    const bool veil = CoversCanvas(rect, m_fit.canvas);
    QuadFrame imageFrame = f;
    if (veil && f.ux == Vector2(1, 0) && f.uy == Vector2(0, 1) && mine.scale == 1) {
      const Vector2 lo = glm::min(f.centre - Vector2(f.hw, f.hh), Vector2(0, 0));
      const Vector2 hi = glm::max(f.centre + Vector2(f.hw, f.hh), Vector2(m_width, m_height));
      imageFrame.centre = (lo + hi) * 0.5f;
      imageFrame.hw = (hi.x - lo.x) * 0.5f;
      imageFrame.hh = (hi.y - lo.y) * 0.5f;
    }
    const float shortPx = 2 * std::min(f.hw, f.hh);
    const float radius = veil ? 0
                                            : std::min(shortPx * UiStyle::kCornerPart,
                                                       UiStyle::kCornerMax * m_fit.scale * std::max(kx, 0.0f));
    if (image) {
      const Color c = mine.Apply(image->GetColor());
      const Sprite& sprite = image->ShownSprite();
      const UiSpritePlace place = sprite && m_sprites ? m_sprites->PlaceOf(sprite) : UiSpritePlace{};
      if (place.texture != 0) out.Image(place.texture, f, place.uv0, place.uv1, ToRgba8(c));
      else Panel(imageFrame, slider ? shortPx * 0.5f : radius, c, out);
      // An opaque picture over the whole window hides the 3D view: the window need not draw it.
      if (veil && c.a >= 1 && (place.texture == 0 ? !slider : place.opaque) && f.ux == Vector2(1, 0) &&
          f.uy == Vector2(0, 1) && f.centre.x - f.hw <= 0.5f && f.centre.y - f.hh <= 0.5f &&
          f.centre.x + f.hw >= m_width - 0.5f && f.centre.y + f.hh >= m_height - 0.5f)
        m_coversWindow = true;
    }
    if (picture && m_sprites && !picture->Texture().empty()) {
      // The camera's picture at the rect's size in pixels; its rows go bottom up.
      const Rgba8 c = ToRgba8(mine.Apply(picture->GetColor()));
      if (c.a > 0 && f.hw > 0 && f.hh > 0) {
        const int w = static_cast<int>(std::ceil(2 * f.hw - 1e-3f));
        const int h = static_cast<int>(std::ceil(2 * f.hh - 1e-3f));
        if (uint32_t texture = m_sprites->CameraTextureOf(picture->Texture(), w, h))
          out.Image(texture, f, {0, 1}, {1, 0}, c);
      }
    }
    if (slider) {
      // The fill grows from the left inside the track, as a pill of its own.
      const float inset = image ? std::max(1.0f, 0.2f * 2 * f.hh) : 0;
      QuadFrame inner = f;
      inner.hw = std::max(0.0f, f.hw - inset);
      inner.hh = std::max(0.0f, f.hh - inset);
      const float fillW = 2 * inner.hw * slider->Value();
      if (fillW > 0.5f && inner.hh > 0) {
        QuadFrame fill = inner;
        fill.centre = inner.centre + inner.ux * (fillW * 0.5f - inner.hw);
        fill.hw = fillW * 0.5f;
        Panel(fill, inner.hh, mine.Apply(UiStyle::kAccent), out);
      }
    }
    if (toggle && !toggle->Graphic()) {
      // A round check at the right end, clear of a centred label: green with a tick when
      // on, a grey ring when off. A toggle with a graphic of its own (a tab) shows that.
      const float h = 2 * f.hh;
      const float d = std::min(0.38f * h, 2 * f.hw);
      const float margin = std::min(0.13f * h, std::max(0.0f, f.hw - d * 0.5f));
      if (d > 2) {
        QuadFrame mark = f;
        mark.centre = f.centre + f.ux * (f.hw - margin - d * 0.5f);
        mark.hw = mark.hh = d * 0.5f;
        if (toggle->IsOn()) {
          Panel(mark, mark.hw, mine.Apply(UiStyle::kOn), out);
          const float units = d / (m_fit.scale * std::max(kx, 1e-3f));
          Text("\u2714", static_cast<int>(std::lround(units * 0.7f)), mine.Apply({1, 1, 1, 1}, true), TextAlign::Center,
               mark, kx, ky, false, out);
        } else {
          Panel(mark, mark.hw, mine.Apply(UiStyle::kOff), out);
          QuadFrame hole = mark;
          hole.hw = hole.hh = mark.hw * 0.72f;
          Panel(hole, hole.hw, mine.Apply({0.1f, 0.12f, 0.15f, 0.85f}), out);
        }
      }
    }
    if (label && label->Visible()) {
      const bool plain = f.ux == Vector2(1, 0) && f.uy == Vector2(0, 1) && kx == 1 && ky == 1;
      Text(label->Text(), label->FontSize(), mine.Apply(label->GetColor(), true), ParseTextAlign(label->Alignment()), f, kx,
           ky, plain, out);
      if (pulse && pulse->Popping(now)) {
        QuadFrame still = f;
        still.centre = m_fit.ToPixels(unswollen.Map(centre));
        still.hw = rect.Size().x * 0.5f * unswollen.scale * m_fit.scale;
        still.hh = rect.Size().y * 0.5f * unswollen.scale * m_fit.scale;
        // Upwards from the label. A counter at the top of the canvas has no room above, and
        // below it lie the HUD's other widgets: there the pop shows beside its backing (the
        // parent's rect, the pill), on the side facing the middle, and rises a little.
        const UiRect canvasRect = root.Rect();
        const float room = canvasRect.max.y - rect.max.y;
        const float font = static_cast<float>(label->FontSize());
        PopPath path{0.4f * font, UiPulse::kPopRise, ParseTextAlign(label->Alignment())};
        if (room < UiPulse::kPopRise + font) {
          UiRect backing = rect;
          const Transform* parent = obj.GetTransform().Parent();
          const UiTransform* around = parent ? parent->GetGameObject().GetComponent<UiTransform>().Get() : nullptr;
          if (around && around->Rect().min.x <= rect.min.x && around->Rect().max.x >= rect.max.x) {
            // The pill with what sits on it (the coin sticks out of its end).
            backing = around->Rect();
            for (int i = 0; i < parent->ChildCount(); ++i) {
              const GameObject& sibling = parent->GetChild(i).GetGameObject();
              const auto part = sibling.GetComponent<UiTransform>();
              if (!sibling.ActiveInHierarchy() || !part) continue;
              backing.min = glm::min(backing.min, part->Rect().min);
              backing.max = glm::max(backing.max, part->Rect().max);
            }
          }
          const bool left = rect.Center().x >= canvasRect.Center().x;
          const float gap = 0.25f * font;
          const float edge = left ? backing.min.x - gap : backing.max.x + gap;
          const float shift = edge + (left ? -0.5f : 0.5f) * rect.Size().x - rect.Center().x;
          still.centre = m_fit.ToPixels(unswollen.Map(centre + ux * shift));
          path = {-0.15f * font, std::max(0.0f, std::min(0.6f * font, room)), left ? TextAlign::Right : TextAlign::Left};
        }
        Pops(*pulse, now, *label, still, std::abs(s.x) * unswollen.scale, std::abs(s.y) * unswollen.scale, path,
             unswollen, out);
      }
    }
  }

  Transform& t = obj.GetTransform();
  for (int i = 0; i < t.ChildCount(); ++i) Visit(t.GetChild(i).GetGameObject(), root, mine, runtime, out);

  if (fade && fade->fadeOut > 0) {
    // What was drawn of the subtree, for its fade out once hidden.
    FadeCopy& copy = CopyFor(*fade);
    out.CopyTail(firstQuad, copy.quads);
    copy.hidings = fade->Hidings();
    copy.generation = m_glyphs ? m_glyphs->Atlas().Generation() : 0;
    copy.width = m_width;
    copy.height = m_height;
  }
}

// "+N" rising from `f` along `path` and fading, in the pop colour with a halo.
void UiBuilder::Pops(const UiPulse& pulse, double now, const TextLabel& label, const QuadFrame& f, float kx, float ky,
                     const PopPath& path, const Look& look, UiBatch& out) {
  const TextAlign align = path.align;
  for (const UiPulse::Pop& p : pulse.Pops()) {
    const float t = UiPulse::PopProgress(p, now);
    if (t < 0 || t >= 1) continue;
    char text[24] = "+";
    auto [end, ec] = std::to_chars(text + 1, text + sizeof(text), p.amount);
    if (ec != std::errc()) continue;
    // Quick at first.
    const float rise = path.start + path.rise * (1 - (1 - t) * (1 - t));
    QuadFrame at = f;
    at.centre = f.centre + f.uy * (rise * m_fit.scale * look.scale * ky);
    Color c = pulse.popColor;
    c.a *= 1 - t * t;  // whole at first, gone at the end
    Text(std::string_view(text, static_cast<size_t>(end - text)), label.FontSize(), look.Apply(c, true), align, at, kx,
         ky, false, out, true);
  }
}

void UiBuilder::Text(std::string_view text, int fontSize, const Color& color, TextAlign align, const QuadFrame& box,
                     float scaleX, float scaleY, bool snap, UiBatch& out, bool alwaysHalo) {
  if (!m_glyphs || text.empty() || color.a <= 0 || fontSize <= 0 || scaleX <= 0 || scaleY <= 0) return;
  const float want = static_cast<float>(fontSize) * m_fit.scale;
  if (want < 1) return;
  const int px = GlyphCache::ClampPixelSize(static_cast<int>(std::lround(want)));
  // Beyond the largest rendered size the glyphs are drawn bigger than they were rendered.
  const float extra = std::lround(want) > px ? want / static_cast<float>(px) : 1.0f;
  const float sx = scaleX * extra, sy = scaleY * extra;
  const bool shadow = alwaysHalo || Luminance(color) > 0.5f;
  if (!m_layout.Run(*m_glyphs, text, px, align, 2 * box.hw / sx, 2 * box.hh / sy, shadow)) return;

  Vector2 topLeft = box.FromTopLeft(0, 0);
  if (snap && sx == 1 && sy == 1) topLeft = {std::round(topLeft.x), std::round(topLeft.y)};
  const float side = static_cast<float>(m_glyphs->Atlas().Side());
  auto emit = [&](const TextQuad& q, const Color& c, float dx, float dy) {
    QuadFrame g;
    g.ux = box.ux;
    g.uy = box.uy;
    g.hw = q.w * 0.5f * sx;
    g.hh = q.h * 0.5f * sy;
    g.centre = topLeft + box.ux * ((q.x + dx + q.w * 0.5f) * sx) - box.uy * ((q.y + dy + q.h * 0.5f) * sy);
    Vector2 uv0(static_cast<float>(q.src.x) / side, static_cast<float>(q.src.y) / side);
    Vector2 uv1(static_cast<float>(q.src.x + q.src.w) / side, static_cast<float>(q.src.y + q.src.h) / side);
    out.Glyph(g, uv0, uv1, ToRgba8(c));
  };
  // Light text gets a soft dark halo and a drop shadow a little below it, so it reads over
  // the bright road and sky.
  const float dx = std::max(1.0f, std::round(static_cast<float>(px) * 0.03f));
  const float dy = std::max(1.0f, std::round(static_cast<float>(px) * 0.05f));
  const Color halo{0.02f, 0.03f, 0.08f, 0.38f * color.a};
  const Color drop{0.02f, 0.03f, 0.08f, 0.42f * color.a};
  for (const TextQuad& q : m_layout.Shadows()) emit(q, halo, 0, 0);
  for (const TextQuad& q : m_layout.Shadows()) emit(q, drop, dx, dy);
  for (const TextQuad& q : m_layout.Glyphs()) emit(q, color, 0, 0);
}

float UiBuilder::AdProgress(Runtime& runtime, const AdOverlay& overlay) {
  if (overlay.kind != m_adKind || overlay.again != m_adAgain) {
    // A new showing: its length from the network's script.
    m_adKind = overlay.kind;
    m_adAgain = overlay.again;
    m_adStart = runtime.Now();
    m_adDurationMs = 0;
    if (SimulatedAds* ads = SimulatedAds::Current()) {
      AdNetworkSettings s = ads->Settings();
      m_adDurationMs = overlay.kind == AdOverlay::Kind::Splash ? s.splash.durationMs : s.video.durationMs;
    }
  }
  if (overlay.ended) return 1;
  if (m_adDurationMs <= 0) return -1;
  return static_cast<float>(std::clamp((runtime.Now() - m_adStart) * 1000.0 / m_adDurationMs, 0.0, 1.0));
}

void UiBuilder::BuildAdOverlay(const AdOverlay& overlay, float progress, UiBatch& out) {
  if (overlay.kind == AdOverlay::Kind::None) return;
  // Laid out on the portrait reference, in the middle of the canvas.
  const Vector2 middle = AdOverlayLayout::Offset(m_fit.canvas);
  // A rect in canvas units; one on the reference layout moves by `middle` first.
  auto frameAt = [&](const UiRect& r) {
    QuadFrame f;
    f.centre = m_fit.ToPixels(r.Center());
    f.hw = r.Size().x * 0.5f * m_fit.scale;
    f.hh = r.Size().y * 0.5f * m_fit.scale;
    return f;
  };
  auto frameOf = [&](const UiRect& r) { return frameAt({r.min + middle, r.max + middle}); };
  auto text = [&](std::string_view s, int size, const Color& c, const UiRect& r) {
    Text(s, size, c, TextAlign::Center, frameOf(r), 1, 1, true, out);
  };
  const float unit = m_fit.scale;
  const Color white{1, 1, 1, 1};
  const Color dim{1, 1, 1, 0.7f};
  const bool splash = overlay.kind == AdOverlay::Kind::Splash;

  // The veil covers the whole window, beyond the canvas's edges.
  QuadFrame veil;
  veil.centre = {m_width * 0.5f, m_height * 0.5f};
  veil.hw = m_width * 0.5f;
  veil.hh = m_height * 0.5f;
  Panel(veil, 0, {0.02f, 0.03f, 0.05f, 0.94f}, out);

  text(splash ? "Splash" : "Video ad", 84, white, {{90, 1420}, {990, 1540}});
  std::string_view sub = splash ? "Sponsored"
                         : overlay.again ? "One more video"
                         : overlay.kind == AdOverlay::Kind::RewardVideo ? "Watch to the end for your reward"
                                                                        : "Full-screen video";
  text(sub, 44, dim, {{90, 1350}, {990, 1420}});

  // The "screen" of the ad: a card with a play mark (a sun for the splash).
  Panel(frameOf({{90, 760}, {990, 1266}}), 36 * unit, {0.13f, 0.19f, 0.26f, 1}, out);
  Panel(frameOf({{98, 768}, {982, 1258}}), 30 * unit, {0.18f, 0.27f, 0.37f, 1}, out);
  text(splash ? "\u2600" : "\u25B6", 220, {1, 1, 1, 0.85f}, {{90, 760}, {990, 1266}});

  // Progress under the card; full and "Ended" once over.
  const UiRect bar{{90, 688}, {990, 716}};
  QuadFrame track = frameOf(bar);
  Panel(track, track.hh, {1, 1, 1, 0.22f}, out);
  if (progress > 0) {
    QuadFrame fill = track;
    fill.hw = track.hw * std::min(progress, 1.0f);
    fill.centre = track.centre - track.ux * (track.hw - fill.hw);
    Panel(fill, track.hh, UiStyle::kAccent, out);
  }
  if (overlay.ended) text("Ended", 48, dim, {{90, 590}, {990, 670}});

  if (!overlay.ended) {
    const UiRect skip = AdOverlayLayout::Skip();  // frameOf centres it
    QuadFrame f = frameOf(skip);
    Panel(f, f.hh, {1, 1, 1, 0.2f}, out);
    text("Skip", 64, white, skip);
  }
  QuadFrame c = frameAt(AdOverlayLayout::Close(m_fit.canvas));
  Panel(c, std::min(c.hw, c.hh), {1, 1, 1, 0.2f}, out);
  Text("\u00D7", 96, white, TextAlign::Center, c, 1, 1, true, out);
}

}  // namespace rt::window
