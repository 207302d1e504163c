// The level map of `splitstride levels --map`: the level surveyed, played by the built-in
// player and drawn with its path.
//
// Sections:
//   the font: Glyph, kFont, GlyphOf, FontText
//   colours and drawing helpers: the map's colours, Mix, RoadShade, View, DashedLine, VolumeBar
//   the canvas: MapCanvas
//   the map: DrawLevelMap
//   surveying and playing a level: SurveyLevel, TempFolder, PlayLevel
//   the command: RunLevelMap

#include "LevelMap.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "GameRun.h"
#include "GameTypes.h"
#include "WindowLayer.h"
#include "core/GameConfig.h"
#include "core/GameDefine.h"
#include "core/StandaloneStage.h"
#include "player/PlayerControl.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/data/Text.h"

namespace app {
namespace {

using Rgba = MapCanvas::Rgba;
using K = SurveyVolume::Kind;

// --- the font ---

// 5 x 7 dots a glyph, one byte a row, the high of five bits on the left.
struct Glyph {
  char c;
  uint8_t rows[7];
};
constexpr Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}}, {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}}, {'\'', {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}},
    {'=', {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}}, {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},
    // A long dash, for the title's em dash.
    {'~', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
};

// Small letters are looked up as capitals, the only letters in the table. A character without a
// glyph, the space among them, gives nullptr, which Text shows as an empty cell.
const Glyph* GlyphOf(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Glyph& g : kFont)
    if (g.c == c) return &g;
  return nullptr;
}

// The text with an em dash (UTF-8) read as the font's long dash.
std::string FontText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Near the end of the text compare looks at the fewer bytes left and finds no match. After a
    // match the loop's own ++i completes the step over three bytes. Other characters outside ASCII
    // pass through byte by byte, so each byte takes a cell.
    if (text.compare(i, 3, "\xE2\x80\x94") == 0) {
      out += '~';
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// --- colours and drawing helpers ---

// Colours of the map, shared by the picture and its legend.
constexpr Rgba kBackground{26, 32, 42};
constexpr Rgba kPanel{36, 44, 58};
constexpr Rgba kText{235, 238, 245};
constexpr Rgba kDim{150, 160, 178};
constexpr Rgba kRoad{146, 148, 158};
constexpr Rgba kPlatform{104, 108, 120};
constexpr Rgba kGapEdge{255, 176, 32};
constexpr Rgba kStepUp{255, 140, 40};
constexpr Rgba kStepDown{150, 84, 30};
constexpr Rgba kDeath{235, 38, 38};
constexpr Rgba kSpeedup{40, 225, 90};
constexpr Rgba kJump{60, 170, 255};
constexpr Rgba kBigJump{52, 82, 235};
constexpr Rgba kGold{255, 214, 0};
constexpr Rgba kCheckpoint{0, 196, 184};
constexpr Rgba kPath{255, 50, 210};
constexpr Rgba kAir{255, 255, 255};
constexpr Rgba kVictory{90, 235, 120};
constexpr Rgba kDeathText{255, 90, 90};

// t = 0 gives a and t = 1 gives b; the result is opaque whatever alpha the two had. For example
// 146 towards 40 at 0.3 is 146 - 31.8, rounded to 114.
Rgba Mix(Rgba a, Rgba b, float t) {
  auto m = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255};
}

// Road shade by slope: darker going down, lighter going up, full at 15 degrees.
Rgba RoadShade(float pitch) {
  // A positive pitch goes down. Pitch 12 gives t = 0.8 and a mix of 0.3 + 0.44 = 0.74 towards the
  // dark colour. A flat piece takes the other branch with t = 0, so it is still mixed 0.3 towards
  // the light one.
  const float t = std::min(std::fabs(pitch) / 15.0f, 1.0f);
  return pitch > 0 ? Mix(kRoad, Rgba{40, 42, 52}, 0.3f + 0.55f * t) : Mix(kRoad, Rgba{240, 242, 248}, 0.3f + 0.6f * t);
}

// World (x, z) to picture: +Z up (the way the road starts), +X right.
struct View {
  // The world point (minX, maxZ) lands on the pixel (left, top), and ppu is the number of pixels
  // to one world unit. Height is dropped.
  float minX = 0, maxZ = 0, ppu = 1;
  int left = 0, top = 0;
  rt::Vector2 operator()(const rt::Vector3& p) const {
    // Picture rows count downwards, so z is subtracted from maxZ. With minX = -5, ppu = 10 and
    // left = 36, x = 0 falls on column 86.
    return {static_cast<float>(left) + (p.x - minX) * ppu, static_cast<float>(top) + (maxZ - p.z) * ppu};
  }
};

// Dashes and the gaps between them are equally long, and the last dash is cut at b: a length of 23
// with dash 5 draws 0-5, 10-15 and 20-23. `dash` must be above 0, or the loop would not advance.
void DashedLine(MapCanvas& c, rt::Vector2 a, rt::Vector2 b, float width, float dash, Rgba colour) {
  const float length = glm::length(b - a);
  if (length <= 0) return;
  const rt::Vector2 d = (b - a) / length;
  for (float s = 0; s < length; s += 2 * dash) c.Line(a + d * s, a + d * std::min(s + dash, length), width, colour);
}

// A volume drawn as a bar across its width, at least a few pixels deep so thin ones show.
void VolumeBar(MapCanvas& c, const View& v, const SurveyVolume& vol, Rgba colour, float minWidth) {
  // Corners 0 and 3 share one side of the volume and 1 and 2 the other, so the bar runs between
  // the midpoints of the two sides and its thickness stands for the depth. A half depth of 0.1 at
  // 5 pixels a unit would be 1 pixel, and minWidth raises it.
  const rt::Vector2 a = v((vol.corners[0] + vol.corners[3]) * 0.5f);
  const rt::Vector2 b = v((vol.corners[1] + vol.corners[2]) * 0.5f);
  c.Line(a, b, std::max(2 * vol.halfDepth * v.ppu, minWidth), colour);
}

// The squares lie in a single row from a to b, light first and dark last; `width` is their size
// across that row.
void Chequered(MapCanvas& c, rt::Vector2 a, rt::Vector2 b, float width) {
  constexpr int kSquares = 8;
  for (int i = 0; i < kSquares; ++i) {
    const rt::Vector2 p = a + (b - a) * (static_cast<float>(i) / kSquares);
    const rt::Vector2 q = a + (b - a) * (static_cast<float>(i + 1) / kSquares);
    c.Line(p, q, width, i % 2 ? Rgba{20, 20, 20} : Rgba{250, 250, 250});
  }
}

std::string Fixed(double v, int places) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", places, v);
  return text;
}

}  // namespace

// --- the canvas ---

MapCanvas::MapCanvas(int width, int height, Rgba background)
    : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height * 4) {
  // Four bytes a pixel, row after row from the top, the layout that At, Blend and SavePng share.
  // Alpha is set to 255 whatever the background's own alpha is.
  for (size_t i = 0; i < m_pixels.size(); i += 4) {
    m_pixels[i] = background.r;
    m_pixels[i + 1] = background.g;
    m_pixels[i + 2] = background.b;
    m_pixels[i + 3] = 255;
  }
}

// Unlike Blend this does not check its arguments: x must be in 0 to width - 1 and y in 0 to height
// - 1.
MapCanvas::Rgba MapCanvas::At(int x, int y) const {
  const size_t i = (static_cast<size_t>(y) * m_width + x) * 4;
  return {m_pixels[i], m_pixels[i + 1], m_pixels[i + 2], m_pixels[i + 3]};
}

// All drawing ends here. Pixels outside the picture are dropped, so a caller may draw shapes that
// hang over its edge.
void MapCanvas::Blend(int x, int y, Rgba c) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height || c.a == 0) return;
  uint8_t* p = &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4];
  const int a = c.a;
  // At alpha 255 the new colour replaces the old exactly; at 128, white over black gives 128. The
  // picture itself stays opaque.
  p[0] = static_cast<uint8_t>((c.r * a + p[0] * (255 - a)) / 255);
  p[1] = static_cast<uint8_t>((c.g * a + p[1] * (255 - a)) / 255);
  p[2] = static_cast<uint8_t>((c.b * a + p[2] * (255 - a)) / 255);
  p[3] = 255;
}

// Fills by scan lines with the even-odd rule: the crossings of each sample line with the outline
// are sorted by x, and the stretches between the first and second, third and fourth and so on are
// inside. Corners may run either way round, and the last is joined to the first.
void MapCanvas::FillPolygon(const std::vector<rt::Vector2>& points, Rgba colour) {
  if (points.size() < 3) return;
  float minY = points[0].y, maxY = points[0].y;
  for (const rt::Vector2& p : points) {
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  // Only rows inside the picture are visited; for a shape wholly above or below it y0 exceeds y1
  // and nothing is drawn.
  const int y0 = std::max(0, static_cast<int>(std::floor(minY)));
  const int y1 = std::min(m_height - 1, static_cast<int>(std::ceil(maxY)));
  std::vector<float> xs;
  for (int y = y0; y <= y1; ++y) {
    // Four rows of samples a pixel, so that edges blend instead of stepping.
    std::vector<float> cover(static_cast<size_t>(m_width) + 1, 0);
    bool any = false;
    for (int sub = 0; sub < 4; ++sub) {
      const float sy = static_cast<float>(y) + (static_cast<float>(sub) + 0.5f) / 4;
      xs.clear();
      for (size_t i = 0; i < points.size(); ++i) {
        const rt::Vector2& a = points[i];
        const rt::Vector2& b = points[(i + 1) % points.size()];
        // An edge counts from its upper end up to but not including its lower end, so a corner
        // exactly on a sample line is not counted twice where the outline passes through it. Level
        // edges fail both tests, which also keeps the division from meeting a zero height.
        if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy)) xs.push_back(a.x + (sy - a.y) / (b.y - a.y) * (b.x - a.x));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t i = 0; i + 1 < xs.size(); i += 2) {
        // Clamping before the cast to int keeps the indexes into `cover` in range for shapes that
        // pass the left or right edge.
        const float l = std::clamp(xs[i], 0.0f, static_cast<float>(m_width));
        const float r = std::clamp(xs[i + 1], 0.0f, static_cast<float>(m_width));
        if (r <= l) continue;
        any = true;
        const int li = static_cast<int>(l), ri = static_cast<int>(r);
        // Each of the four sample rows adds up to a quarter to a pixel, by the share of its width
        // covered. A stretch from 2.25 to 5.5 adds 0.75 / 4 to pixel 2, 0.25 each to 3 and 4, and
        // 0.5 / 4 to pixel 5.
        if (li == ri) {
          cover[li] += (r - l) / 4;
          continue;
        }
        cover[li] += (static_cast<float>(li + 1) - l) / 4;
        for (int x = li + 1; x < ri; ++x) cover[x] += 0.25f;
        // A stretch that reaches the right edge has ri equal to m_width, one past the last pixel.
        if (ri < m_width) cover[ri] += (r - static_cast<float>(ri)) / 4;
      }
    }
    if (!any) continue;
    // Coverage is gathered for the whole row and blended once. Blending each sample row by itself
    // would give a different, weaker colour, since four blends of a quarter do not add up to a
    // full one.
    for (int x = 0; x < m_width; ++x)
      if (cover[x] > 0)
        Blend(x, y, {colour.r, colour.g, colour.b,
                     static_cast<uint8_t>(std::lround(colour.a * std::min(cover[x], 1.0f)))});
  }
}

void MapCanvas::Line(rt::Vector2 a, rt::Vector2 b, float width, Rgba colour) {
  rt::Vector2 d = b - a;
  const float length = glm::length(d);
  // A line this short has no usable direction and would divide by nearly zero, so it becomes a dot
  // of the same width.
  if (length < 1e-4f) {
    Disc(a, width / 2, colour);
    return;
  }
  // The normal is scaled to half the width, and the four corners lie that far to each side of a
  // and b. The ends are flat and do not reach beyond a and b.
  const rt::Vector2 n = rt::Vector2(-d.y, d.x) / length * (width / 2);
  FillPolygon({a + n, b + n, b - n, a - n}, colour);
}

void MapCanvas::Disc(rt::Vector2 centre, float radius, Rgba colour) {
  std::vector<rt::Vector2> points;
  // The circle is a polygon with about two corners for each pixel of radius: 12 for radius 6 or
  // less, 40 for radius 20, at most 64.
  const int n = std::clamp(static_cast<int>(radius * 2), 12, 64);
  for (int i = 0; i < n; ++i) {
    const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n);
    points.push_back(centre + radius * rt::Vector2(std::cos(a), std::sin(a)));
  }
  FillPolygon(points, colour);
}

// Drawn as short straight lines whose middle lies on the radius, so radius 4 and width 1.5 cover
// the band from 3.25 to 4.75. The inside is left as it was.
void MapCanvas::Ring(rt::Vector2 centre, float radius, float width, Rgba colour) {
  const int n = std::clamp(static_cast<int>(radius * 2), 12, 64);
  for (int i = 0; i < n; ++i) {
    const float a0 = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n);
    const float a1 = 2 * std::numbers::pi_v<float> * static_cast<float>(i + 1) / static_cast<float>(n);
    Line(centre + radius * rt::Vector2(std::cos(a0), std::sin(a0)), centre + radius * rt::Vector2(std::cos(a1), std::sin(a1)),
         width, colour);
  }
}

int MapCanvas::TextWidth(const std::string& text, int scale) {
  // A cell is five dots and one blank column, so "12" at scale 1 is 12 pixels wide. It is measured
  // after FontText, so that an em dash counts as one cell and not three.
  return static_cast<int>(FontText(text).size()) * 6 * scale;
}

// x and y are the top left corner of the first cell. Returns the width advanced over, the same
// figure as TextWidth, the blank column after the last glyph included.
int MapCanvas::Text(int x, int y, const std::string& text, int scale, Rgba colour) {
  const std::string glyphs = FontText(text);
  int at = x;
  for (char ch : glyphs) {
    if (const Glyph* g = GlyphOf(ch)) {
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (g->rows[row] & (0x10 >> col))
            for (int dy = 0; dy < scale; ++dy)
              for (int dx = 0; dx < scale; ++dx) Blend(at + col * scale + dx, y + row * scale + dy, colour);
      // The long dash reaches into the gaps beside it.
      if (ch == '~')
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = -scale; dx < 6 * scale; ++dx) Blend(at + dx, y + 3 * scale + dy, colour);
    }
    // Advances for characters without a glyph too, which is how spaces come out.
    at += 6 * scale;
  }
  return at - x;
}

bool MapCanvas::SavePng(const std::string& file, std::string& why) const {
  // The PNG writer is the window layer's, as the screenshots' is.
  const WindowLayer* layer = LoadWindowLayer(why);
  // Without a layer the && stops before savePng is called.
  return layer != nullptr && layer->savePng(file, m_pixels.data(), m_width, m_height, why);
}

// --- the map ---

MapCanvas DrawLevelMap(const StageSurvey& survey, const MapRun& run) {
  // What the picture must hold: the start platform, every piece, the player's path.
  const float half = game::GameDefine::ROAD_WIDTH / 2;
  // The platform's corners go in first, so extent[0] exists even for a level with no placed piece
  // and no path.
  std::vector<rt::Vector3> extent = {{-half, 0, -12}, {half, 0, 0}};
  for (const SurveyPiece& p : survey.pieces)
    if (p.placed) extent.insert(extent.end(), p.outline.begin(), p.outline.end());
  for (const MapRun::Sample& s : run.path) extent.push_back(s.position);
  float minX = extent[0].x, maxX = minX, minZ = extent[0].z, maxZ = minZ;
  for (const rt::Vector3& p : extent) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.z);
    maxZ = std::max(maxZ, p.z);
  }
  // Wide enough that the road reads, small enough for a page.
  constexpr float kMaxTall = 2000, kMaxWide = 1500;
  // The tighter of the two limits sets the scale, which is then held between 1.5 and 10. A road
  // 400 long and 50 wide gets min(5, 30) = 5. One 2000 long would get 1 and is raised to 1.5, so
  // its picture grows past kMaxTall. The inner max with 1 avoids dividing by a zero span.
  const float ppu = std::clamp(std::min(kMaxTall / std::max(maxZ - minZ, 1.0f), kMaxWide / std::max(maxX - minX, 1.0f)),
                               1.5f, 10.0f);
  constexpr int kMargin = 36, kTitle = 64, kLegend = 380, kLegendTall = 700;
  const int mapW = static_cast<int>(std::ceil((maxX - minX) * ppu)) + 2 * kMargin;
  const int mapH = static_cast<int>(std::ceil((maxZ - minZ) * ppu)) + 2 * kMargin;
  // The legend has a strip of its own to the right of the map, and the map part is at least 200
  // wide and as tall as the legend needs.
  const int width = std::max(mapW, 200) + kLegend;
  const int height = kTitle + std::max(mapH, kLegendTall);
  // There are no layers: each shape is blended over what is already there, so the order of the
  // drawing below decides what stays visible.
  MapCanvas c(width, height, kBackground);
  View v;
  v.minX = minX;
  v.maxZ = maxZ;
  v.ppu = ppu;
  // Centres a map narrower than 200: with mapW = 120 the left edge moves from 36 to 76.
  v.left = kMargin + (std::max(mapW, 200) - mapW) / 2;
  v.top = kTitle + kMargin;
  const float bar = std::max(0.6f * ppu, 3.0f);

  // The road: the start platform, then each piece as built.
  c.FillPolygon({v({-half, 0, -12}), v({half, 0, -12}), v({half, 0, 0}), v({-half, 0, 0})}, kPlatform);
  for (const SurveyPiece& p : survey.pieces) {
    if (!p.placed) continue;
    std::vector<rt::Vector2> outline;
    for (const rt::Vector3& corner : p.outline) outline.push_back(v(corner));
    if (p.solid) {
      // Half a pixel more at both ends, so that the smooth edges of neighbours do not let
      // the background show through at each joint.
      const rt::Vector2 along = outline[3] - outline[0];
      // Corners 0 and 1 are one end of the piece and 3 and 2 the other, so this runs along the
      // road.
      const float length = glm::length(along);
      if (length > 0) {
        // Half a pixel along the road. A piece of no length on the picture has no direction and is
        // left as it is.
        const rt::Vector2 d = along / length * 0.5f;
        outline = {outline[0] - d, outline[1] - d, outline[2] + d, outline[3] + d};
      }
      c.FillPolygon(outline, RoadShade(p.pitch));
    } else {
      // A gap is only outlined, so the background shows through it; the % 4 closes the outline.
      for (size_t i = 0; i < 4; ++i) DashedLine(c, outline[i], outline[(i + 1) % 4], 2, 5, kGapEdge);
    }
  }
  // A second pass, so that a neighbour's surface drawn later cannot cover the line. The step is
  // marked on the edge between corners 0 and 1.
  for (const SurveyPiece& p : survey.pieces)
    if (p.placed && p.step != 0) c.Line(v(p.outline[0]), v(p.outline[1]), bar, p.step > 0 ? kStepUp : kStepDown);

  // What stands on it.
  for (const SurveyVolume& vol : survey.volumes) {
    switch (vol.kind) {
      case K::Death: VolumeBar(c, v, vol, kDeath, 3); break;
      case K::Speedup: VolumeBar(c, v, vol, kSpeedup, 3); break;
      case K::Jump: VolumeBar(c, v, vol, kJump, 3); break;
      case K::BigJump: VolumeBar(c, v, vol, kBigJump, 3); break;
      case K::Checkpoint: VolumeBar(c, v, vol, kCheckpoint, 3); break;
      case K::Gold: break;  // over the path, below
      case K::EndLine:
        // The end line is as thick as `bar`, not as its own depth.
        Chequered(c, v((vol.corners[0] + vol.corners[3]) * 0.5f), v((vol.corners[1] + vol.corners[2]) * 0.5f), bar);
        break;
      case K::EndPlant: c.Ring(v(vol.centre), std::max(0.9f * ppu, 4.0f), 2, kGold); break;
      case K::Other: break;
    }
  }

  // Every tenth entry numbered to the left of the road.
  for (const SurveyPiece& p : survey.pieces) {
    // Entry 0 divides by ten as well and has to be left out by its own test.
    if (!p.placed || p.entry % 10 != 0 || p.entry == 0) continue;
    const rt::Vector2 left = v(p.outline[0]), right = v(p.outline[1]);
    // Points across the road from corner 1 to corner 0 and on outwards, so the label stays beside
    // the road where it turns.
    rt::Vector2 out = left - right;
    const float l = glm::length(out);
    if (l <= 0) continue;
    out /= l;
    const std::string label = std::to_string(p.entry);
    // Label "120" is 18 pixels wide, so its middle is put 6 + 9 = 15 pixels out and, on a straight
    // road, 6 pixels stay free between the text and the edge.
    const rt::Vector2 at = left + out * (6.0f + static_cast<float>(MapCanvas::TextWidth(label, 1)) / 2);
    // Text wants the top left corner, so half the width and 3 of the 7 rows are taken off the
    // middle.
    c.Text(static_cast<int>(at.x) - MapCanvas::TextWidth(label, 1) / 2, static_cast<int>(at.y) - 3, label, 1, kDim);
  }

  // The built-in player's path: running, in the air, and where it ended.
  for (size_t i = 1; i < run.path.size(); ++i) {
    const MapRun::Sample& a = run.path[i - 1];
    const MapRun::Sample& b = run.path[i];
    // A segment takes the state of its later sample, so the one leaving the road is already drawn
    // as in the air.
    c.Line(v(a.position), v(b.position), b.jumping ? 2.0f : 2.5f, b.jumping ? kAir : kPath);
  }
  // A take-off is marked where the character rose off the road; running off an edge is a
  // fall, in the air as well but no jump.
  int jumps = 0;
  for (size_t i = 1; i < run.path.size(); ++i) {
    // Picks the first sample in the air after one on the road. A path that begins in the air has
    // no such pair there and counts no jump for it.
    if (!run.path[i].jumping || run.path[i - 1].jumping) continue;
    float top = run.path[i - 1].position.y;
    // Looks through the whole flight for its highest point, up to the next sample on the road.
    for (size_t k = i; k < run.path.size() && run.path[k].jumping; ++k) top = std::max(top, run.path[k].position.y);
    // Leaving the road at height 2.0 and rising to 2.2 is passed over as a fall; rising to 3.5
    // counts as a jump.
    if (top < run.path[i - 1].position.y + 0.3f) continue;
    ++jumps;
    c.Ring(v(run.path[i - 1].position), 4, 1.5f, kAir);
  }
  // Gold over the path, so that what the player took still shows.
  for (const SurveyVolume& vol : survey.volumes)
    if (vol.kind == K::Gold) {
      const float r = std::max(0.45f * ppu, 2.5f);
      // A disc one pixel larger in the background colour gives the gold a dark rim that sets it
      // off from the path.
      c.Disc(v(vol.centre), r + 1, kBackground);
      c.Disc(v(vol.centre), r, kGold);
    }
  // The path is empty when no sample was taken, and then there is no end to mark.
  if (!run.path.empty()) {
    const rt::Vector2 end = v(run.path.back().position);
    // Any outcome but exactly "victory" gets the cross, an empty one included.
    if (run.outcome == "victory") {
      c.Disc(end, 6, kVictory);
    } else {
      c.Line(end - rt::Vector2(7, 7), end + rt::Vector2(7, 7), 3.5f, kDeathText);
      c.Line(end - rt::Vector2(7, -7), end + rt::Vector2(7, -7), 3.5f, kDeathText);
    }
  }

  // Title and legend.
  std::string title = "Level " + std::to_string(survey.level);
  // These bytes are the UTF-8 em dash that FontText looks for.
  if (!survey.theme.empty()) title += " \xE2\x80\x94 " + survey.theme;
  c.Text(18, 18, title, 4, kText);
  const int lx = width - kLegend + 16;
  // Painted after the map, so the panel covers anything that ran over into its strip.
  c.FillPolygon({{static_cast<float>(width - kLegend), static_cast<float>(kTitle)}, {static_cast<float>(width), static_cast<float>(kTitle)},
                 {static_cast<float>(width), static_cast<float>(height)}, {static_cast<float>(width - kLegend), static_cast<float>(height)}},
                kPanel);
  int ly = kTitle + 18;
  // Draws at the current height, which `row` then moves down by 26. The mark therefore has to be
  // drawn before its row, or it lands beside the next label.
  auto swatch = [&](Rgba colour) { c.Line({static_cast<float>(lx), ly + 7.0f}, {lx + 34.0f, ly + 7.0f}, 8, colour); };
  auto row = [&](const std::string& label, Rgba colour = kText) {
    c.Text(lx + 46, ly + 1, label, 2, colour);
    ly += 26;
  };
  swatch(kRoad);
  row("Road");
  // Positive pitch first, so the two halves stand in the order of the label: down, then up.
  c.Line({static_cast<float>(lx), ly + 7.0f}, {lx + 16.0f, ly + 7.0f}, 8, RoadShade(12));
  c.Line({lx + 18.0f, ly + 7.0f}, {lx + 34.0f, ly + 7.0f}, 8, RoadShade(-12));
  row("Slope down / up");
  DashedLine(c, {static_cast<float>(lx), ly + 7.0f}, {lx + 34.0f, ly + 7.0f}, 2, 5, kGapEdge);
  row("Gap");
  c.Line({static_cast<float>(lx), ly + 7.0f}, {lx + 16.0f, ly + 7.0f}, 5, kStepUp);
  c.Line({lx + 18.0f, ly + 7.0f}, {lx + 34.0f, ly + 7.0f}, 5, kStepDown);
  row("Step up / down");
  c.Line({lx + 12.0f, ly + 7.0f}, {lx + 22.0f, ly + 7.0f}, 6, kDeath);
  row("Death, middle", kText);
  c.Line({static_cast<float>(lx), ly + 7.0f}, {lx + 8.0f, ly + 7.0f}, 6, kDeath);
  c.Line({lx + 26.0f, ly + 7.0f}, {lx + 34.0f, ly + 7.0f}, 6, kDeath);
  row("Death, sides");
  swatch(kSpeedup);
  row("Speed-up");
  swatch(kJump);
  row("Jump pad");
  swatch(kBigJump);
  row("Big jump pad");
  c.Disc({lx + 17.0f, ly + 7.0f}, 5, kGold);
  row("Gold");
  swatch(kCheckpoint);
  row("Checkpoint");
  Chequered(c, {static_cast<float>(lx), ly + 7.0f}, {lx + 34.0f, ly + 7.0f}, 8);
  row("End line");
  ly += 10;
  c.Text(lx, ly, "Built-in player", 2, kText);
  ly += 28;
  swatch(kPath);
  row("Running");
  c.Line({static_cast<float>(lx), ly + 7.0f}, {lx + 34.0f, ly + 7.0f}, 3, kAir);
  c.Ring({lx + 4.0f, ly + 7.0f}, 4, 1.5f, kAir);
  row("In the air (" + std::to_string(jumps) + (jumps == 1 ? " jump)" : " jumps)"));
  const bool won = run.outcome == "victory";
  if (won) c.Disc({lx + 17.0f, ly + 7.0f}, 6, kVictory);
  else {
    c.Line({lx + 11.0f, ly + 1.0f}, {lx + 23.0f, ly + 13.0f}, 3, kDeathText);
    c.Line({lx + 11.0f, ly + 13.0f}, {lx + 23.0f, ly + 1.0f}, 3, kDeathText);
  }
  // An empty outcome means that the run gave no result; it shares the cross and the red text with
  // a lost one.
  row(run.outcome.empty() ? std::string("Not played") : run.outcome, won ? kVictory : kDeathText);
  int goldTotal = 0;
  // Each comparison adds 1 for a gold volume and 0 for others, so this is the number in the level,
  // taken or not.
  for (const SurveyVolume& vol : survey.volumes) goldTotal += vol.kind == K::Gold;
  row("Gold " + std::to_string(run.gold) + " of " + std::to_string(goldTotal));
  row("Time " + Fixed(run.seconds, 1) + " s");
  ly += 10;
  row(Fixed(survey.report.length, 0) + " units, " + std::to_string(survey.pieces.size()) + " entries", kDim);
  if (survey.hasDeadline) row("Deadline " + rt::Text::Float7(survey.deadline), kDim);
  // A scale bar of a round length near 80 pixels.
  float units = 5;
  // The last length that fits in 160 pixels wins. At 5 pixels a unit 20 units make 100 pixels and
  // 50 would make 250, so the bar shows 20.
  for (float u : {5.0f, 10.0f, 20.0f, 50.0f, 100.0f})
    if (u * ppu <= 160) units = u;
  c.Line({static_cast<float>(lx), ly + 7.0f}, {lx + units * ppu, ly + 7.0f}, 3, kText);
  c.Line({static_cast<float>(lx), ly + 1.0f}, {static_cast<float>(lx), ly + 13.0f}, 2, kText);
  c.Line({lx + units * ppu, ly + 1.0f}, {lx + units * ppu, ly + 13.0f}, 2, kText);
  c.Text(lx + static_cast<int>(units * ppu) + 10, ly + 1, rt::Text::Float7(units) + " units", 2, kDim);
  return c;
}

// --- surveying and playing a level ---

namespace {

// Builds level n with the game's builder in a runtime of its own and reads it back.
bool SurveyLevel(const std::filesystem::path& assets, int n, StageSurvey& out, std::string& why) {
  rt::RuntimeOptions ro;
  ro.assetsDir = assets;
  ro.adNetwork = false;
  rt::Runtime runtime(ro);
  // The types are registered before the stage is made on this runtime.
  game::RegisterGameTypes(runtime.GetTypes());
  game::StandaloneStage stage(runtime);
  game::GameConfig& config = stage.Config();
  game::StageBuildReport report;
  // Set before BuildStage, so that the report is in place during the build; SurveyStage reads it
  // afterwards.
  stage.Logic().SetBuildReport(&report);
  rt::LogCapture log;
  try {
    config.Init();
  } catch (const std::exception& e) {
    why = std::string("the level list does not load: ") + e.what();
    return false;
  }
  const int count = config.GetLevelCount();
  if (n > count) {
    // RunLevelMap picks its exit code by the opening words "there is no level", so a change to
    // this text has to be made there too.
    why = "there is no level " + std::to_string(n) + ": the list has " + std::to_string(count) +
          (count == 1 ? " level" : " levels");
    return false;
  }
  try {
    stage.Logic().BuildStage(n);
  } catch (const std::exception& e) {
    why = "level " + std::to_string(n) + " does not build: " + e.what();
    return false;
  }
  const rt::JsonList* blocks = config.GetLevelBlockList(n);
  // Replaces the whole of `out`, so the deadline and theme can be filled in only after it, and it
  // reads the built objects, so it has to come before Clear. A level without a block list is
  // surveyed with an empty one.
  out = SurveyStage(stage.Root(), blocks ? *blocks : rt::JsonList{}, report);
  try {
    // Both values are optional: a throw here leaves the map without them and the survey still
    // succeeds. hasDeadline is set only once the deadline has been read, and a theme that throws
    // does not undo it.
    out.deadline = config.GetLevelDeadLine(n);
    out.hasDeadline = true;
    out.theme = config.GetLevelTheme(n);
  } catch (const std::exception&) {
  }
  stage.Clear();
  return true;
}

// A folder of its own under the system's temporary folder, removed when this goes.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "splitstride-map-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so `pattern` holds the folder's path
    // afterwards. On failure m_path stays empty, which PlayLevel checks for.
    if (mkdtemp(pattern.data())) m_path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    // The error_code form reports failure without throwing, as a destructor should not throw.
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }
  // A copy would delete the folder while the other object still used it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

// Plays the level headless with the built-in player, as a player reaches it, and samples
// the character after every frame.
bool PlayLevel(const Options& options, const char* argv0, int n, MapRun& run, std::string& why) {
  // Declared first, so it goes last: the run's files exist until the report has been read.
  TempFolder temp;
  if (temp.Path().empty()) {
    why = "cannot make a temporary folder";
    return false;
  }
  // Starts from default options, so of the caller's settings only the assets folder reaches this
  // run.
  Options play;
  play.headless = true;
  play.autoplay = true;
  play.stages = Options::StageRange{n, n};
  play.assetsDir = options.assetsDir;
  // A data folder of its own keeps the run from reading or changing the preferences in the user's
  // data folder.
  play.dataDir = temp.Path() / "data";
  play.logFile = temp.Path() / "run.log";
  play.reportFile = temp.Path() / "report.json";
  std::filesystem::create_directories(play.dataDir);
  RunHooks hooks;
  // Holds `run` by reference, which is valid because RunGame returns before `run` goes out of use.
  hooks.afterFrame = [&run](rt::Runtime&) {
    rt::Ref<game::PlayerControl> player = game::PlayerControl::Instance();
    // Frames without a player, or with one that is not running, leave no sample, so the path
    // covers just the run itself.
    if (!player || !player->IsRunning()) return;
    run.path.push_back({player->GetTransform().Position(), player->IsJumping()});
  };
  // The exit code is not used; whether the run counts is decided by its report.
  RunGame(play, argv0, hooks);
  std::ifstream in(play.reportFile);
  std::stringstream text;
  text << in.rdbuf();
  try {
    // A missing or empty report file gives empty text, which does not parse and ends in the catch
    // below, as does a report without a stage or one of the keys.
    const nlohmann::json report = nlohmann::json::parse(text.str());
    const nlohmann::json& stage = report.at("stages").at(0);
    run.outcome = stage.at("outcome").get<std::string>();
    run.gold = stage.at("gold").get<int>();
    run.seconds = stage.at("game_seconds").get<double>();
  } catch (const std::exception&) {
    // `run` keeps the samples and any fields read so far, so the caller can still draw the path.
    why = "the built-in player's run left no report";
    return false;
  }
  return true;
}

}  // namespace

// --- the command ---

int RunLevelMap(const Options& options, const char* argv0) {
  const int n = options.mapLevel;
  const std::filesystem::path assets = options.assetsDir.empty() ? DefaultAssetsDir(argv0) : options.assetsDir;
  StageSurvey survey;
  std::string why;
  if (!SurveyLevel(assets, n, survey, why)) {
    std::fprintf(stderr, "splitstride levels --map: %s\n", why.c_str());
    // A level number past the end of the list is a usage error; a level that does not load or
    // build is a failure.
    return why.starts_with("there is no level") ? kExitUsage : kExitFailure;
  }
  MapRun run;
  Options withAssets = options;
  // PlayLevel gets the folder resolved above, so the survey and the run use the same assets.
  withAssets.assetsDir = assets;
  // A failed run only prints a warning: the map is still drawn and saved from the survey, and the
  // command can still return success.
  if (!PlayLevel(withAssets, argv0, n, run, why)) std::fprintf(stderr, "splitstride levels --map: %s\n", why.c_str());
  const MapCanvas picture = DrawLevelMap(survey, run);
  if (!picture.SavePng(options.mapFile.string(), why)) {
    std::fprintf(stderr, "splitstride levels --map: cannot write %s: %s\n", options.mapFile.c_str(), why.c_str());
    return kExitFailure;
  }
  const std::string theme = survey.theme.empty() ? std::string() : " (" + survey.theme + ")";
  std::printf("level %d%s: map %s, %d x %d, the built-in player: %s, %d gold, %s s\n", n, theme.c_str(), options.mapFile.c_str(),
              picture.Width(), picture.Height(), run.outcome.empty() ? "not played" : run.outcome.c_str(), run.gold,
              Fixed(run.seconds, 1).c_str());
  return kExitOk;
}

}  // namespace app
