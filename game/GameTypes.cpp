/*
 * Puts the game's component types into the registry it is given, one Register call for each, so
 * that scene and template text read against that registry can name them. It keeps no state of its
 * own and touches nothing else, so each runtime that is to read the game's files needs its own
 * call, made before the first template or scene is parsed with its types.
 */
#include "GameTypes.h"

#include "ads/CSJSDKManager.h"
#include "audio/SoundMusicPlayer.h"
#include "audio/VibrationController.h"
#include "core/GameConfig.h"
#include "core/GameData.h"
#include "core/GameLogic.h"
#include "player/FireControl.h"
#include "player/FootControl.h"
#include "player/MyFollowCamera.h"
#include "player/PitchDeformer.h"
#include "player/PlayerControl.h"
#include "player/SpeedUpView.h"
#include "screens/GameUI.h"
#include "screens/GoldUI.h"
#include "screens/MainUI.h"
#include "screens/NextUI.h"
#include "screens/RetryUI.h"
#include "screens/SetupUI.h"
#include "screens/StartUI.h"
#include "shop/MyShopItem.h"
#include "shop/MyShopPanel.h"
#include "util/AnimationScript.h"
#include "util/ThemeScenery.h"
#include "rt/core/ComponentType.h"

namespace game {

// Register is given only the type, no name or argument. A new component needs its header included
// above and a line here.
void RegisterGameTypes(rt::TypeRegistry& types) {
  types.Register<GameData>();
  types.Register<GameConfig>();
  types.Register<GameLogic>();
  types.Register<AnimationScript>();
  types.Register<ThemeScenery>();
  types.Register<PlayerControl>();
  types.Register<MyFollowCamera>();
  types.Register<PitchDeformer>();
  types.Register<FootControl>();
  types.Register<FireControl>();
  types.Register<SpeedUpView>();
  types.Register<MainUI>();
  types.Register<StartUI>();
  types.Register<GameUI>();
  types.Register<GoldUI>();
  types.Register<SetupUI>();
  types.Register<NextUI>();
  types.Register<RetryUI>();
  types.Register<MyShopPanel>();
  types.Register<MyShopItem>();
  types.Register<SoundMusicPlayer>();
  types.Register<VibrationController>();
  types.Register<CSJSDKManager>();
}

}  // namespace game
