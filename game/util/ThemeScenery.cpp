/*
 * Turns a list of prop templates into placed objects beside a road. Start climbs to the road root,
 * loads the templates and gathers every road piece before it places anything, so each spot is
 * tested against the whole road, bends included. Each choice for a piece is a hash of seed, piece
 * index and a fixed draw number, scaled to a fraction; no generator state is kept, so changing one
 * range leaves the other draws alone.
 */
#include "util/ThemeScenery.h"

#include <algorithm>
#include <cstdint>

#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Transform.h"
#include "rt/data/Assets.h"
#include "rt/data/Template.h"

namespace game {
namespace {

// A well-mixed 32-bit value of (seed, piece, draw): the same spot every build.
uint32_t Mix(uint32_t seed, uint32_t piece, uint32_t draw) {
  // The draw number must stay below 256 to keep clear of the piece bits, which begin at bit 8; the
  // seed begins at bit 40, so its top 8 bits are shifted out.
  uint64_t z = (static_cast<uint64_t>(seed) << 40) ^ (static_cast<uint64_t>(piece) << 8) ^ draw;
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

// 0..1 from one mixed value.
float Unit(uint32_t seed, uint32_t piece, uint32_t draw) {
  // 24 bits fit a float exactly, so the largest result is 16777215/16777216, below 1: density 1
  // accepts every piece and density 0 none.
  return static_cast<float>(Mix(seed, piece, draw) >> 8) / static_cast<float>(1u << 24);
}

float Between(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

void ThemeScenery::Describe(rt::TypeBuilder<ThemeScenery>& b) {
  b.Field("props", &ThemeScenery::props)
      .Field("density", &ThemeScenery::density)
      .Field("maxCount", &ThemeScenery::maxCount)
      .Field("minOffset", &ThemeScenery::minOffset)
      .Field("maxOffset", &ThemeScenery::maxOffset)
      .Field("minHeight", &ThemeScenery::minHeight)
      .Field("maxHeight", &ThemeScenery::maxHeight)
      .Field("minScale", &ThemeScenery::minScale)
      .Field("maxScale", &ThemeScenery::maxScale)
      .Field("clearance", &ThemeScenery::clearance)
      .Field("seed", &ThemeScenery::seed);
}

void ThemeScenery::Start() {
  // The road root the theme was placed under (or, outside a stage, the topmost parent).
  rt::Transform* road = GetTransform().Parent();
  while (road && road->GetGameObject().Tag() != "RoadRoot" && road->Parent()) road = road->Parent();
  if (!road || props.empty() || maxCount <= 0) return;

  std::vector<rt::TemplatePtr> templates;
  for (const std::string& path : props) {
    rt::TemplatePtr tpl = rt::Assets::Current().LoadTemplate(path);
    if (tpl)
      templates.push_back(tpl);
    else
      rt::Log::Error("ThemeScenery: prop template " + path + " is missing");
  }
  if (templates.empty()) return;

  // The road's centre line in the ground plane, a segment per piece: 4 on from its start
  // (longer than the short curves, which only keeps props further off), and the start
  // platform's 12 behind it.
  struct Piece {
    rt::Vector3 position, forward, right;
  };
  struct Segment {
    rt::Vector2 from, to;
  };
  std::vector<Piece> pieces;
  std::vector<Segment> line;
  for (int i = 0; i < road->ChildCount(); ++i) {
    const rt::Transform& t = road->GetChild(i);
    const std::string& name = t.GetGameObject().Name();
    const bool start = name.starts_with("sRoad_0");
    // A start piece keeps props away but gets none itself; children with other names do neither.
    if (!start && !name.starts_with("Road_")) continue;
    const rt::Vector3 p = t.Position(), f = t.Forward();
    const float from = start ? -12.0f : 0.0f, to = start ? 0.0f : 4.0f;
    line.push_back({{p.x + f.x * from, p.z + f.z * from}, {p.x + f.x * to, p.z + f.z * to}});
    if (!start) pieces.push_back({p, f, t.Right()});
  }
  const auto clearOfRoad = [&](const rt::Vector3& at) {
    const rt::Vector2 q(at.x, at.z);
    return std::none_of(line.begin(), line.end(), [&](const Segment& seg) {
      const rt::Vector2 ab = seg.to - seg.from, aq = q - seg.from;
      // The clamp picks the nearest point within the segment: for one from z 0 to 4 and a point at
      // x 8, z 6, 24/16 becomes 1, and the distance is about 8.2. The 1e-6 floor avoids dividing
      // by zero.
      const float t = std::clamp(glm::dot(aq, ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
      return glm::length(aq - ab * t) < clearance;
    });
  };

  const uint32_t s = static_cast<uint32_t>(seed);
  // The cap favours pieces early in child order.
  for (size_t i = 0; i < pieces.size() && m_placed < maxCount; ++i) {
    const uint32_t n = static_cast<uint32_t>(i);
    if (Unit(s, n, 0) >= density) continue;
    const Piece& piece = pieces[i];
    const float side = Unit(s, n, 1) < 0.5f ? -1.0f : 1.0f;
    const float offset = Between(minOffset, maxOffset, Unit(s, n, 2));
    rt::Vector3 at = piece.position + piece.right * (side * offset) + piece.forward * Between(0, 4, Unit(s, n, 3));
    // Set last, replacing the height taken from the piece.
    at.y = Between(minHeight, maxHeight, Unit(s, n, 4));
    // A rejected spot is not retried and does not count towards maxCount.
    if (!clearOfRoad(at)) continue;
    const size_t count = templates.size();
    // With 3 templates, 0.7 gives 2.1, hence index 2.
    const size_t which = std::min(count - 1, static_cast<size_t>(Unit(s, n, 5) * static_cast<float>(count)));
    rt::GameObject& prop = templates[which]->Instantiate(GetGameObject().GetScene(), &GetTransform());
    rt::Transform& t = prop.GetTransform();
    t.SetPositionAndRotation(at, rt::Math::Yaw(Between(0, 360, Unit(s, n, 6))));
    // Multiplies the template's own scale, keeping its proportions.
    t.SetLocalScale(t.LocalScale() * Between(minScale, maxScale, Unit(s, n, 7)));
    ++m_placed;
  }
}

}  // namespace game
