#pragma once
// The UI's vertices for one frame and the draw calls they make: quads in drawing order,
// consecutive quads of one texture in one call. Every quad carries its own rounded-rect
// shape (half size and corner radius in pixels), so plain panels, glyphs and sprites share
// one shader and, for panels and glyphs, one texture (the glyph atlas's white block).
// No GL here: the drawer uploads Vertices() and issues Draws().

#include <cstdint>
#include <vector>

#include "rt/Math.h"

namespace rt::gfx {

/// A colour as the vertices carry it (straight alpha).
struct Rgba8 {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  bool operator==(const Rgba8&) const = default;
};

/// A colour from 0..1 channels (clamped).
Rgba8 ToRgba8(const Color& c);

struct UiVertex {
  float x, y;    ///< window pixels from the bottom left
  float u, v;    ///< texture coordinates (v = 0 at the image's top row)
  float lx, ly;  ///< the point in the quad's own frame: pixels from its centre
  float hx, hy;  ///< half size of the rounded shape, pixels
  float radius;  ///< its corner radius, pixels
  Rgba8 color;
};

/// Where a quad lies: its centre, its own x and y directions (unit) and half sizes, pixels.
struct QuadFrame {
  Vector2 centre{0, 0};
  Vector2 ux{1, 0}, uy{0, 1};
  float hw = 0, hh = 0;

  /// The part of the frame between fractions (x0, y0) and (x1, y1) of its size, from its
  /// bottom left.
  QuadFrame Part(float x0, float y0, float x1, float y1) const;
  /// The point at pixels (x, y) from the frame's top left, x right and y down.
  Vector2 FromTopLeft(float x, float y) const { return centre + ux * (x - hw) + uy * (hh - y); }
};

/// One draw call: `quads` quads from `firstQuad` with one texture.
struct UiDraw {
  uint32_t texture = 0;
  uint32_t firstQuad = 0;
  uint32_t quads = 0;
};

class UiBatch {
 public:
  /// Empties the frame (storage is kept for the next).
  void Clear();

  /// A rounded rectangle of one colour (radius in pixels; 0 for square corners), sampling
  /// the texture at one point (a white texel). Its edge is smoothed over about a pixel.
  void Panel(uint32_t texture, Vector2 whiteUv, const QuadFrame& f, float radius, Rgba8 color);
  /// A textured quad: the texture between uv0 (top left) and uv1 (bottom right), tinted.
  void Image(uint32_t texture, const QuadFrame& f, Vector2 uv0, Vector2 uv1, Rgba8 color);

  const std::vector<UiVertex>& Vertices() const { return m_vertices; }
  const std::vector<UiDraw>& Draws() const { return m_draws; }
  uint32_t Quads() const { return static_cast<uint32_t>(m_vertices.size() / 4); }

 private:
  void Add(uint32_t texture);

  std::vector<UiVertex> m_vertices;
  std::vector<UiDraw> m_draws;
};

}  // namespace rt::gfx
