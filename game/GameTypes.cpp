#include "GameTypes.h"

#include "core/GameData.h"
#include "util/AnimationScript.h"
#include "rt/ComponentType.h"

namespace game {

void RegisterGameTypes(rt::TypeRegistry& types) {
  types.Register<GameData>();
  types.Register<AnimationScript>();
}

}  // namespace game
