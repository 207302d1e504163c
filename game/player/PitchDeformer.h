#pragma once
// Bends a sloped road piece onto the piece before it: the lower rear vertices of this
// object's mesh are pulled onto the lower far edge of the previous piece's road mesh, so
// the undersides meet without a gap or a step. The stage builder sends "PreparePitch",
// then "DoPitch" with the previous piece, to a newly placed piece and all below it.

#include <memory>
#include <vector>

#include "rt/core/Component.h"
#include "rt/render/Mesh.h"

namespace game {

class PitchDeformer : public rt::Component {
  RT_COMPONENT(PitchDeformer)

 public:
  /// The two messages, "PreparePitch" and "DoPitch".
  static void Describe(rt::TypeBuilder<PitchDeformer>& b);

  /// Gives this object's mesh filter a mesh of its own and keeps a copy of its vertex
  /// positions, the template's shape. Without a filter or mesh it keeps nothing.
  void PreparePitch();
  /// Moves the lower rear vertices (below y = -0.001, behind z = 0) of the kept shape onto
  /// the lower far end of lastRoad's first child named "road...", then recomputes the
  /// normals. Does nothing for none, for a previous piece without such a child or mesh,
  /// or before PreparePitch.
  void DoPitch(rt::Ref<rt::GameObject> lastRoad);

 private:
  std::shared_ptr<rt::Mesh> _deformerMesh;     // this piece's own mesh, rewritten by DoPitch
  std::vector<rt::Vector3> _originalVertices;  // its positions as they came, in local space
};

}  // namespace game
