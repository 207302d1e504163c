/*
 * Builds pictures in memory from colours and shapes and moves them to and from PNG files. A colour
 * starts straight, from Hex or Mix; Cover premultiplies it by the coverage that sdf::Fill makes of
 * a shape's distance, and Image::Over lays the result on the pixels. Everything an Image stores is
 * premultiplied, so Over, Shrink and BlurredAlpha work on it directly. Only the file boundary
 * converts: FromSurface premultiplies what it reads, and SavePng divides the alpha out again.
 */
#include "ArtImage.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "rt/window/GameWindow.h"

namespace art {

namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

// One pass of a running-sum box blur along rows (step 1) or columns (step w).
void BoxPass(std::vector<float>& v, int count, int length, int stride, int step, int radius) {
  // The line is copied first because results overwrite `base` while the running sum still needs
  // the old values.
  std::vector<float> line(static_cast<size_t>(length));
  for (int i = 0; i < count; ++i) {
    float* base = v.data() + static_cast<size_t>(i) * stride;
    for (int k = 0; k < length; ++k) line[k] = base[static_cast<size_t>(k) * step];
    float sum = 0;
    // Positions beyond either end repeat the end value. For 0, 3, 6 and radius 1 the first sum is
    // 0 + 0 + 3, and the results are 1, 3 and 5.
    for (int k = -radius; k <= radius; ++k) sum += line[std::clamp(k, 0, length - 1)];
    for (int k = 0; k < length; ++k) {
      base[static_cast<size_t>(k) * step] = sum / static_cast<float>(2 * radius + 1);
      sum += line[std::min(k + radius + 1, length - 1)] - line[std::max(k - radius, 0)];
    }
  }
}

}  // namespace

Rgba Hex(const char* hex, float alpha) {
  // Parsing stops at the first character that is not a hex digit, and text without any gives
  // black. "#FF8000" becomes 1, 0.502, 0.
  unsigned v = static_cast<unsigned>(std::strtoul(hex + (hex[0] == '#' ? 1 : 0), nullptr, 16));
  return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, alpha};
}

// Takes a straight colour; passing one that is already premultiplied would darken it a second
// time.
Rgba Cover(Rgba c, float coverage) {
  const float a = c.a * Clamp01(coverage);
  return {c.r * a, c.g * a, c.b * a, a};
}

Rgba Mix(Rgba a, Rgba b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Pixels outside the picture are skipped, so shapes and whole pictures may hang over the edge.
// Half-covered red (0.5, 0, 0, 0.5) over opaque white gives (1, 0.5, 0.5, 1).
void Image::Over(int x, int y, Rgba c) {
  if (x < 0 || y < 0 || x >= m_w || y >= m_h || c.a <= 0) return;
  Rgba& d = At(x, y);
  const float k = 1 - c.a;
  d = {c.r + d.r * k, c.g + d.g * k, c.b + d.b * k, c.a + d.a * k};
}

void Image::Over(const Image& top, int x, int y) {
  for (int j = 0; j < top.Height(); ++j)
    for (int i = 0; i < top.Width(); ++i) Over(x + i, y + j, top.At(i, j));
}

// The factor must be at least 1. Columns and rows that do not fill a block are dropped: a width of
// 10 shrunk by 4 gives 2. Clear pixels lower the coverage but do not tint the mean, as their
// premultiplied colour is zero.
Image Image::Shrink(int factor) const {
  Image out(m_w / factor, m_h / factor);
  const float n = static_cast<float>(factor * factor);
  for (int y = 0; y < out.m_h; ++y)
    for (int x = 0; x < out.m_w; ++x) {
      Rgba s;
      for (int j = 0; j < factor; ++j)
        for (int i = 0; i < factor; ++i) {
          const Rgba& p = At(x * factor + i, y * factor + j);
          s = {s.r + p.r, s.g + p.g, s.b + p.b, s.a + p.a};
        }
      out.At(x, y) = {s.r / n, s.g / n, s.b / n, s.a / n};
    }
  return out;
}

std::vector<float> Image::BlurredAlpha(int radius) const {
  std::vector<float> a(m_px.size());
  for (size_t i = 0; i < a.size(); ++i) a[i] = m_px[i].a;
  // Each pass blurs rows, then columns, so alpha spreads up to 3 × radius pixels each way; radius
  // 0 changes nothing.
  for (int pass = 0; pass < 3; ++pass) {
    BoxPass(a, m_h, m_w, m_w, 1, radius);
    BoxPass(a, m_w, m_h, 1, m_w, radius);
  }
  return a;
}

bool Image::SavePng(const std::string& file) const {
  std::vector<uint8_t> bytes(m_px.size() * 4);
  for (size_t i = 0; i < m_px.size(); ++i) {
    const Rgba& p = m_px[i];
    const float a = Clamp01(p.a);
    // Colour under a pixel nothing covers is of no account; keep it black.
    const float k = a > 1e-6f ? 1 / a : 0;
    // PNG stores straight colour: red 0.25 at alpha 0.5 is written as 0.5, which is byte 128.
    bytes[i * 4 + 0] = Byte(p.r * k);
    bytes[i * 4 + 1] = Byte(p.g * k);
    bytes[i * 4 + 2] = Byte(p.b * k);
    bytes[i * 4 + 3] = Byte(a);
  }
  std::string why;
  const bool ok = rt::window::SavePng(file, bytes.data(), m_w, m_h, why);
  if (!ok) std::fprintf(stderr, "shop_art: %s: %s\n", file.c_str(), why.c_str());
  return ok;
}

// IMG_Load returns null on failure, which FromSurface turns into an empty image.
Image Image::LoadPng(const std::string& file) { return FromSurface(IMG_Load(file.c_str())); }

Image Image::FromSurface(SDL_Surface* surface) {
  if (surface == nullptr) return {};
  // RGBA32 means the bytes lie in the order R, G, B, A on any machine, as the loop below reads
  // them.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(surface);
  if (s == nullptr) return {};
  Image img(s->w, s->h);
  for (int y = 0; y < s->h; ++y) {
    // Rows are found by pitch, since a surface may pad them beyond four bytes per pixel.
    const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
    for (int x = 0; x < s->w; ++x) {
      const uint8_t* p = row + x * 4;
      img.At(x, y) = Cover({p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1}, p[3] / 255.0f);
    }
  }
  SDL_FreeSurface(s);
  return img;
}

namespace sdf {

// Measures to a box smaller by r on each side, then takes r off. Outside, the root gives the
// distance to its edge or corner; inside, the larger of qx and qy does. At the centre of a box
// with half sizes 10 and r = 2 that is -8 - 2 = -10.
float RoundRect(float x, float y, float cx, float cy, float hx, float hy, float r) {
  const float qx = std::abs(x - cx) - hx + r;
  const float qy = std::abs(y - cy) - hy + r;
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

namespace {
// Distance to the outline of the polygon of n corners (px, py), signed by a crossing count:
// negative inside.
float Polygon(float x, float y, const float* px, const float* py, int n) {
  float best = 1e9f;
  bool inside = false;
  // j trails i and starts at the last corner, so the closing edge is included.
  for (int i = 0, j = n - 1; i < n; j = i++) {
    const float ex = px[i] - px[j], ey = py[i] - py[j];
    const float wx = x - px[j], wy = y - py[j];
    // The nearest point of the edge, clamped to its ends. Neighbouring corners must differ, since
    // the squared edge length is the divisor.
    const float t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
    best = std::min(best, std::hypot(wx - ex * t, wy - ey * t));
    // Counts edges crossed by a ray towards larger x; an odd count means inside. Comparing with >
    // on both ends counts a shared corner once and rules out level edges, so ey is not zero in the
    // division.
    if ((py[i] > y) != (py[j] > y) && x < px[j] + (y - py[j]) * ex / ey) inside = !inside;
  }
  return inside ? -best : best;
}
}  // namespace

float Star(float x, float y, float cx, float cy, float r, float ri) {
  // The star as its ten-sided outline.
  constexpr int kCorners = 10;
  constexpr float kPi = 3.14159265f;
  float px[kCorners], py[kCorners];
  for (int i = 0; i < kCorners; ++i) {
    // Corners are 36 degrees apart, alternating outer and inner. The first lies at (cx, cy - r),
    // which is up because y grows downwards.
    const float ang = -kPi / 2 + static_cast<float>(i) * kPi / 5;
    const float rad = i % 2 == 0 ? r : ri;
    px[i] = cx + rad * std::cos(ang);
    py[i] = cy + rad * std::sin(ang);
  }
  return Polygon(x, y, px, py, kCorners);
}

float Triangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy) {
  const float vx[3] = {ax, bx, cx}, vy[3] = {ay, by, cy};
  return Polygon(x, y, vx, vy, 3);
}

// The outline itself (d = 0) gets 0.5; full coverage starts at d = -0.5 and none is left at 0.5.
float Fill(float d) { return Clamp01(0.5f - d); }

}  // namespace sdf

}  // namespace art
