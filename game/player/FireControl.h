#pragma once
// A fire effect of the character's model ("fire_L" or "fire_R"): enters itself into the
// character's speed-up fire slots, so the speed-up switches the present model's fire.
// The object must be active in the model's template, or it never starts; it switches
// itself off in its start step when there is nothing burning to take over. Only a fire
// under the character's own object takes a slot: a copy of the model elsewhere (the
// shop's preview) just switches itself off.

#include "rt/core/Component.h"

namespace game {

class FireControl : public rt::Component {
  RT_COMPONENT(FireControl)

 public:
  static void Describe(rt::TypeBuilder<FireControl>& b);
  /// Once, before its first frame: takes slot 0 ("fire_L") or 1 ("fire_R") when it lies
  /// under the character; otherwise switches itself off.
  void Start() override;
};

}  // namespace game
