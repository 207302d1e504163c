#include "GameTypes.h"

#include "core/GameConfig.h"
#include "core/GameData.h"
#include "core/GameLogic.h"
#include "player/MyFollowCamera.h"
#include "player/PitchDeformer.h"
#include "player/PlayerControl.h"
#include "util/AnimationScript.h"
#include "rt/ComponentType.h"

namespace game {

void RegisterGameTypes(rt::TypeRegistry& types) {
  types.Register<GameData>();
  types.Register<GameConfig>();
  types.Register<GameLogic>();
  types.Register<AnimationScript>();
  types.Register<PlayerControl>();
  types.Register<MyFollowCamera>();
  types.Register<PitchDeformer>();
}

}  // namespace game
