#pragma once
// A trail behind a moving object: the world positions it passed recently, each kept for
// a while. Sampled once a frame in LateUpdate, after tweens and animation have moved it.

#include <vector>

#include "rt/core/Component.h"
#include "rt/core/ComponentType.h"
#include "rt/math/Math.h"

namespace rt {

/// One point of a trail.
struct TrailPoint {
  Vector3 position{0, 0, 0};  ///< world position where the object was
  float age = 0;              ///< seconds since it was there
};

/// Leaves a fading line where its object went. Disabled, it keeps and emits nothing; once
/// enabled again the line starts afresh from the present pose.
class TrailRenderer : public Component {
  RT_COMPONENT(TrailRenderer)

 public:
  static void Describe(TypeBuilder<TrailRenderer>& b);

  /// Makes room for the points of `time` at 60 frames a second, so the first run that
  /// fills the line allocates nothing.
  void Start() override;
  /// Drops the points; the line starts afresh.
  void OnDisable() override;
  /// Ages the points, drops the ones older than `time`, and adds the present position
  /// when it is at least minVertexDistance from the newest point (or there is none).
  void LateUpdate() override;

  /// Drops the line drawn so far; the next sample starts a new one.
  void Clear();
  /// Number of points.
  size_t PointCount() const { return m_count; }
  /// Point i, oldest first (i < PointCount()); ages as of the last sample.
  TrailPoint PointAt(size_t i) const;
  /// A copy of every point, oldest first.
  std::vector<TrailPoint> Positions() const;

  /// Seconds a point lives.
  float time = 0.5f;
  /// Distance the object must move before a new point is added.
  float minVertexDistance = 0.1f;
  /// Width of the line in world units.
  float width = 0.1f;
  /// Colour of the line.
  Color color;

 private:
  struct Stored {
    Vector3 position;
    double born;
  };
  std::vector<Stored> m_ring;  // grows to the most points alive at once, then stays
  size_t m_first = 0;
  size_t m_count = 0;
  double m_sampledAt = 0;
};

/// Adds this facility's component types to the registry.
void RegisterTrailTypes(TypeRegistry& types);

}  // namespace rt
