#pragma once
// The one input source of a run.

#include <cstdint>

#include "rt/core/Input.h"
#include "rt/ui/ScriptedInput.h"

namespace app {

class AutoPlayer;
class Recorder;

/// Every press of the run comes through here: after the window's, the runner's own taps,
/// the script's events, then the built-in player; --record sees them all.
class RunInput : public rt::InputSource {
 public:
  rt::ScriptedInput runner;
  rt::ScriptedInput scripted;
  AutoPlayer* player = nullptr;
  Recorder* recorder = nullptr;
  void Poll(rt::InputState& input, uint64_t frame) override;
};

}  // namespace app
