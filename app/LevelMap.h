#pragma once
// `splitstride levels --map N FILE.png`: level N drawn from above as the builder built it,
// with the path the built-in player ran on it.

#include <cstdint>
#include <string>
#include <vector>

#include "LevelMapSurvey.h"
#include "Options.h"

namespace app {

/// What the built-in player did on the stage, sampled after every frame of its run.
struct MapRun {
  struct Sample {
    rt::Vector3 position{0, 0, 0};
    bool jumping = false;
  };
  std::vector<Sample> path;
  /// "victory", "death" or "timeout"; empty when the run could not be played.
  std::string outcome;
  int gold = 0;
  double seconds = 0;
};

/// An RGBA picture with the few drawing operations a map needs: filled polygons, thick
/// lines, discs and a small built-in font. Points are in pixels, y down.
class MapCanvas {
 public:
  struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
  };
  MapCanvas(int width, int height, Rgba background);
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  const std::vector<uint8_t>& Pixels() const { return m_pixels; }
  Rgba At(int x, int y) const;

  void FillPolygon(const std::vector<rt::Vector2>& points, Rgba colour);
  void Line(rt::Vector2 a, rt::Vector2 b, float width, Rgba colour);
  void Disc(rt::Vector2 centre, float radius, Rgba colour);
  void Ring(rt::Vector2 centre, float radius, float width, Rgba colour);
  /// Text in capitals (small letters are drawn as capitals) at `scale` pixels per font dot;
  /// returns the width drawn.
  int Text(int x, int y, const std::string& text, int scale, Rgba colour);
  static int TextWidth(const std::string& text, int scale);
  /// Writes the picture as PNG; false with a reason.
  bool SavePng(const std::string& file, std::string& why) const;

 private:
  void Blend(int x, int y, Rgba colour);
  int m_width;
  int m_height;
  std::vector<uint8_t> m_pixels;
};

/// Draws the map of a surveyed level and the player's run on it.
MapCanvas DrawLevelMap(const StageSurvey& survey, const MapRun& run);

/// The map tool: surveys level options.mapLevel, plays it headless with the built-in
/// player, draws both into options.mapFile. Returns an exit code.
int RunLevelMap(const Options& options, const char* argv0);

}  // namespace app
