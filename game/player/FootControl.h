#pragma once
// A foot of the character's model. Its trigger volume goes where the run clip puts it, so the
// foot state decides which road volumes it meets: death volumes kill, speed-ups speed up.

#include "rt/core/Component.h"

namespace game {

class FootControl : public rt::Component {
  RT_COMPONENT(FootControl)

 public:
  static void Describe(rt::TypeBuilder<FootControl>& b);
  /// A road volume reached: "Trigger_Dead" kills, "Trigger_Speedup" speeds up.
  void OnTriggerEnter(rt::Collider& other) override;
};

}  // namespace game
