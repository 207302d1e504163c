#include "player/PitchDeformer.h"

namespace game {

void PitchDeformer::Describe(rt::TypeBuilder<PitchDeformer>& b) {
  b.Message("PreparePitch", &PitchDeformer::PreparePitch);
  b.Message("DoPitch", &PitchDeformer::DoPitch);
}

void PitchDeformer::PreparePitch() {}
void PitchDeformer::DoPitch(rt::Ref<rt::GameObject> lastRoad) { (void)lastRoad; }

}  // namespace game
