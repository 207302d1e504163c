#include "GameTypes.h"

#include "core/GameData.h"
#include "rt/ComponentType.h"

namespace game {

void RegisterGameTypes(rt::TypeRegistry& types) {
  types.Register<GameData>();
}

}  // namespace game
