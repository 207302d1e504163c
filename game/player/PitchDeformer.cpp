#include "player/PitchDeformer.h"

#include <algorithm>
#include <string_view>

#include "rt/core/GameObject.h"
#include "rt/core/Transform.h"

namespace game {

namespace {

// Previous piece's road mesh object: the first direct child whose name starts so.
constexpr std::string_view kRoadPrefix = "road";
// Below this a vertex belongs to the underside; the top face sits at 0.
constexpr float kLowerY = -0.001f;

const rt::Transform* FindRoadChild(const rt::Transform& piece) {
  for (int i = 0; i < piece.ChildCount(); ++i) {
    const rt::Transform& child = piece.GetChild(i);
    if (child.GetGameObject().Name().starts_with(kRoadPrefix)) return &child;
  }
  return nullptr;
}

}  // namespace

void PitchDeformer::Describe(rt::TypeBuilder<PitchDeformer>& b) {
  b.Message("PreparePitch", &PitchDeformer::PreparePitch);
  b.Message("DoPitch", &PitchDeformer::DoPitch);
}

void PitchDeformer::PreparePitch() {
  _deformerMesh.reset();
  _originalVertices.clear();
  rt::Ref<rt::MeshFilter> filter = GetComponent<rt::MeshFilter>();
  if (!filter) return;
  // Pieces of one template share a mesh: bending that one would bend them all, and the
  // next stage would start from a bent shape. The copy is made from the shared mesh,
  // which nobody bends, so it still has the template's shape.
  _deformerMesh = filter->MakeMeshUnique();
  if (_deformerMesh) _originalVertices = _deformerMesh->Vertices();
}

void PitchDeformer::DoPitch(rt::Ref<rt::GameObject> lastRoad) {
  if (!lastRoad || !_deformerMesh || _originalVertices.empty()) return;
  const rt::Transform* road = FindRoadChild(lastRoad->GetTransform());
  if (!road) return;
  rt::Ref<rt::MeshFilter> filter = road->GetGameObject().GetComponent<rt::MeshFilter>();
  if (!filter || !filter->Mesh()) return;

  // Lower far end of the previous road, on its centre line.
  float yMin = 0;
  float zMax = 0;
  for (const rt::Vector3& v : filter->Mesh()->Positions()) {
    yMin = std::min(yMin, v.y);
    zMax = std::max(zMax, v.z);
  }
  const rt::Vector3 p = GetTransform().InverseTransformPoint(road->TransformPoint({0, yMin, zMax}));

  float yTop = 0;
  for (const rt::Vector3& v : _originalVertices) yTop = std::max(yTop, v.y);

  std::vector<rt::Vector3> bent = _originalVertices;
  for (rt::Vector3& v : bent)
    // A previous edge so high that the vertex would rise above our top leaves it be.
    if (v.y < kLowerY && v.z < 0 && p.y + v.y < yTop) v = {v.x, p.y, p.z};
  _deformerMesh->SetVertices(std::move(bent));
  _deformerMesh->RecalculateNormals();
}

}  // namespace game
