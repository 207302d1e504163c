#pragma once
// Scatters a theme's decorative props beside the road of the stage it dresses: trees on the
// fields, islands on the water, cloud puffs in the sky. It sits on a theme template, which
// the stage builder places under the road root before the pieces; at its start step the
// whole road is there, and the props go where no piece is. Looks only: the props are
// meshes, and where they stand follows from the piece indexes alone (not the game's random
// source), so a stage looks the same every time and a run plays exactly as without them.

#include <string>
#include <vector>

#include "rt/core/Component.h"
#include "rt/math/Math.h"

namespace game {

class ThemeScenery : public rt::Component {
  RT_COMPONENT(ThemeScenery)

 public:
  /// The configured fields below, by their own names.
  static void Describe(rt::TypeBuilder<ThemeScenery>& b);

  /// Places the props once, beside the pieces under the road root above this object.
  void Start() override;

  /// Templates of the props; each spot takes one of them.
  std::vector<std::string> props;
  /// Chance (0..1) that a piece gets a prop on one of its sides.
  float density = 0.5f;
  /// At most this many props in all, so a frame's cost stays bounded.
  int maxCount = 40;
  /// Sideways distance of a prop from the road's centre line, at least and at most.
  float minOffset = 8;
  float maxOffset = 30;
  /// World height of a prop: between these (the ground's height for things that stand on it).
  float minHeight = -14;
  float maxHeight = -14;
  /// Uniform scale of a prop, between these.
  float minScale = 1;
  float maxScale = 2;
  /// Nothing closer than this to any point of the road's centre line (in the ground plane).
  float clearance = 6;
  /// Mixed into every choice: two themes with other seeds look different on one road.
  int seed = 1;

  /// Props placed by the start step.
  int Placed() const { return m_placed; }

 private:
  int m_placed = 0;
};

}  // namespace game
