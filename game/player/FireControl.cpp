#include "player/FireControl.h"

#include <string>
#include <vector>

#include "player/PlayerControl.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"

namespace game {

void FireControl::Describe(rt::TypeBuilder<FireControl>& b) { (void)b; }

void FireControl::Start() {
  rt::GameObject& self = GetGameObject();
  const std::string& name = self.Name();
  size_t slot = 0;
  if (name == "fire_L") {
    slot = 0;
  } else if (name == "fire_R") {
    slot = 1;
  } else {
    return;
  }
  auto player = PlayerControl::Instance();
  if (!player) {
    rt::Log::Error("FireControl on " + name + ": no PlayerControl to take a speed-up fire slot in");
    return;
  }
  // A copy of a model elsewhere (the shop's preview) has no speed-up to show: it stays out
  // of the character's slots and starts off, like a fire with nothing to take over.
  if (!self.GetTransform().IsChildOf(player->GetTransform())) {
    self.SetActive(false);
    return;
  }
  std::vector<rt::Ref<rt::GameObject>>& fires = player->speedFire;
  if (fires.size() <= slot) {
    rt::Log::Error("FireControl on " + name + ": PlayerControl.speedFire has no slot " + std::to_string(slot));
    return;
  }
  // Take over the on/off state of the fire being replaced while it still exists; once the
  // old model is gone the new fire starts off, and the next speed-up lights it.
  rt::Ref<rt::GameObject>& occupant = fires[slot];
  const bool active = occupant && occupant->ActiveSelf();
  occupant = rt::RefOf(self);
  self.SetActive(active);
}

}  // namespace game
