#pragma once
// Audio sources and clips over a backend (a recording one by default).

#include "rt/ComponentType.h"
#include "rt/Runtime.h"

namespace rt {

class AudioSystem : public FrameSystem {
 public:
  explicit AudioSystem(Runtime& runtime);
  ~AudioSystem() override;
  void Step() override;

 private:
  Runtime& m_runtime;
};

/// Adds this facility's component types to the registry.
void RegisterAudioTypes(TypeRegistry& types);

}  // namespace rt
