/*
 * Lets each source append to one queue in turn, then hands the recorder the index range
 * [runnerFrom, runnerTo) that the runner's taps occupy.
 */
#include "RunInput.h"

#include "AutoPlayer.h"
#include "Recorder.h"
#include "rt/core/Runtime.h"

namespace app {

void RunInput::Poll(rt::InputState& input, uint64_t frame) {
  const size_t runnerFrom = input.Queued().size();
  runner.Poll(input, frame);
  const size_t runnerTo = input.Queued().size();
  scripted.Poll(input, frame);
  if (player) player->Poll(input, frame);
  if (recorder) recorder->Frame(rt::Runtime::Current().GetUi(), frame, input.Queued(), runnerFrom, runnerTo);
}

}  // namespace app
