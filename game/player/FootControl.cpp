#include "player/FootControl.h"

#include <string>

#include "player/PlayerControl.h"
#include "rt/core/Log.h"
#include "rt/physics/Collider.h"

namespace game {

void FootControl::Describe(rt::TypeBuilder<FootControl>& b) { (void)b; }

void FootControl::OnTriggerEnter(rt::Collider& other) {
  const std::string& tag = other.Tag();
  rt::Log::WritePieces({"Trigger: ", tag});
  // Whether the run is live is the character's business: a death outside a run is ignored
  // there, a speed-up starts in any state.
  if (tag == "Trigger_Dead") {
    PlayerControl::Instance()->Dead("die");
  } else if (tag == "Trigger_Speedup") {
    PlayerControl::Instance()->DoSpeedUp();
  }
}

}  // namespace game
