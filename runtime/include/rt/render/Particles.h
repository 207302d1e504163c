#pragma once
// Bursts of small bright points: the decorations that light up as the character passes
// (shines, pillars, fireworks, victory). A burst starts each time it becomes enabled on an
// active object and is worked out from its age alone, so it costs nothing per frame; the
// window asks for the points when it draws. Details in docs/meshes.md.

#include <string>
#include <vector>

#include "rt/core/Component.h"
#include "rt/core/ComponentType.h"
#include "rt/math/Math.h"

namespace rt {

class ParticleBurst : public Component {
  RT_COMPONENT(ParticleBurst)

 public:
  static void Describe(TypeBuilder<ParticleBurst>& b);

  /// Starts the burst afresh.
  void OnEnable() override;

  /// Starts the burst afresh now.
  void Restart();
  /// Seconds into the present burst (a looping burst counts from its last restart).
  float Age() const;
  /// Enabled on an active object, and either looping or younger than its lifetime.
  bool Playing() const;
  /// 1 at the start of a burst down to 0 at its end, for the drawer's fading.
  float Fade() const;
  /// The world positions of the points now; empty while not playing.
  void Positions(std::vector<Vector3>& out) const;

  /// Number of points.
  int count = 12;
  /// "ring": in the object's x-y plane; "sphere": every way; "fountain": up and out.
  std::string shape = "sphere";
  /// Distance of the points from the object at the start.
  float radius = 0.3f;
  /// Speed of the points away from the start, units per second.
  float speed = 2;
  /// Downward pull on the points, units per second squared (world down).
  float gravity = 0;
  /// Seconds one burst lasts.
  float lifetime = 0.8f;
  /// Starts again at the end of each burst.
  bool loop = false;
  /// Edge of one point, world units.
  float size = 0.15f;
  Color color{1, 1, 1, 1};

 private:
  Vector3 Direction(int i) const;
  double m_start = 0;
};

void RegisterParticleTypes(TypeRegistry& types);

}  // namespace rt
