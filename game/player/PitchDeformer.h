#pragma once
// Placeholder: the deformer that bends a road piece onto the previous one.

#include <memory>
#include <vector>

#include "rt/Component.h"
#include "rt/Mesh.h"

namespace game {

class PitchDeformer : public rt::Behaviour {
  RT_COMPONENT(PitchDeformer)

 public:
  static void Describe(rt::TypeBuilder<PitchDeformer>& b);
  void PreparePitch();
  void DoPitch(rt::Ref<rt::GameObject> lastRoad);
};

}  // namespace game
