#include "rt/window/UiBatch.h"

#include <algorithm>
#include <cmath>

namespace rt::window {

Rgba8 ToRgba8(const Color& c) {
  auto q = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

QuadFrame QuadFrame::Part(float x0, float y0, float x1, float y1) const {
  QuadFrame p = *this;
  const float w = 2 * hw, h = 2 * hh;
  const float cx = (x0 + x1) * 0.5f * w - hw;
  const float cy = (y0 + y1) * 0.5f * h - hh;
  p.centre = centre + ux * cx + uy * cy;
  p.hw = std::abs(x1 - x0) * 0.5f * w;
  p.hh = std::abs(y1 - y0) * 0.5f * h;
  return p;
}

void UiBatch::Clear() {
  m_vertices.clear();
  m_draws.clear();
}

// A quad that reads only the glyph atlas joins any call; one of a picture joins a call of the
// same picture, or one that has none yet.
void UiBatch::Add(uint32_t texture) {
  if (!m_draws.empty()) {
    UiDraw& last = m_draws.back();
    if (texture == 0 || last.texture == texture || last.texture == 0) {
      if (texture != 0) last.texture = texture;
      ++last.quads;
      return;
    }
  }
  m_draws.push_back({texture, Quads() - 1, 1});
}

void UiBatch::Panel(Vector2 whiteUv, const QuadFrame& f, float radius, Rgba8 color) {
  if (f.hw <= 0 || f.hh <= 0 || color.a == 0) return;
  radius = std::clamp(radius, 0.0f, std::min(f.hw, f.hh));
  // One pixel of margin outside the shape, so the smoothed edge is not cut off.
  const float ex = f.hw + 1, ey = f.hh + 1;
  const float sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
  for (int i = 0; i < 4; ++i) {
    Vector2 p = f.centre + f.ux * (sx[i] * ex) + f.uy * (sy[i] * ey);
    m_vertices.push_back({p.x, p.y, whiteUv.x, whiteUv.y, sx[i] * ex, sy[i] * ey, f.hw, f.hh, radius, 0, color});
  }
  Add(0);
}

void UiBatch::Quad(uint32_t texture, const QuadFrame& f, Vector2 uv0, Vector2 uv1, Rgba8 color) {
  if (f.hw <= 0 || f.hh <= 0 || color.a == 0) return;
  const float sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
  const float us[4] = {uv0.x, uv1.x, uv1.x, uv0.x}, vs[4] = {uv1.y, uv1.y, uv0.y, uv0.y};
  const float source = texture != 0 ? 1.0f : 0.0f;
  for (int i = 0; i < 4; ++i) {
    Vector2 p = f.centre + f.ux * (sx[i] * f.hw) + f.uy * (sy[i] * f.hh);
    // Inside a shape of its own size and no rounding: fully covered everywhere.
    m_vertices.push_back({p.x, p.y, us[i], vs[i], 0, 0, f.hw + 1, f.hh + 1, 0, source, color});
  }
  Add(texture);
}

void UiBatch::Glyph(const QuadFrame& f, Vector2 uv0, Vector2 uv1, Rgba8 color) { Quad(0, f, uv0, uv1, color); }

void UiBatch::Image(uint32_t texture, const QuadFrame& f, Vector2 uv0, Vector2 uv1, Rgba8 color) {
  if (texture == 0) return;
  Quad(texture, f, uv0, uv1, color);
}

// The picture a quad reads: that of the call holding it when it reads one (a quad of the
// glyph atlas reads none). `drawHint` walks forward with the quads.
uint32_t UiBatch::TextureOfQuad(uint32_t quad, size_t& drawHint) const {
  while (drawHint < m_draws.size() && m_draws[drawHint].firstQuad + m_draws[drawHint].quads <= quad) ++drawHint;
  if (drawHint >= m_draws.size() || m_vertices[static_cast<size_t>(quad) * 4].source == 0) return 0;
  return m_draws[drawHint].texture;
}

void UiBatch::Replay(const UiBatch& from, uint32_t first, uint32_t count, float alpha) {
  size_t hint = 0;
  const float k = std::clamp(alpha, 0.0f, 1.0f);
  for (uint32_t q = first; q < first + count && q < from.Quads(); ++q) {
    const uint32_t texture = from.TextureOfQuad(q, hint);
    const size_t v0 = static_cast<size_t>(q) * 4;
    const uint8_t a = static_cast<uint8_t>(std::lround(from.m_vertices[v0].color.a * k));
    if (a == 0) continue;
    for (size_t i = 0; i < 4; ++i) {
      UiVertex v = from.m_vertices[v0 + i];
      v.color.a = static_cast<uint8_t>(std::lround(v.color.a * k));
      m_vertices.push_back(v);
    }
    Add(texture);
  }
}

void UiBatch::CopyTail(uint32_t first, UiBatch& to) const {
  to.Clear();
  to.Replay(*this, first, Quads() > first ? Quads() - first : 0, 1);
}

}  // namespace rt::window
