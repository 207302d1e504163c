#pragma once
// The headless loop: the run's frames with no window, sound or GPU, each a fixed 1/60 s step
// so that every run repeats exactly. With --pace it keeps to a multiple of real time and with
// --progress it shows the stage on one live line, so that a person can watch it in a terminal.
// Details in docs/headless.md.

#include <chrono>
#include <string>
#include <utility>

#include "Options.h"
#include "rt/core/Histogram.h"
#include "rt/core/Log.h"

namespace rt {
class Runtime;
}

namespace app {

class HeadlessLoop {
 public:
  HeadlessLoop(rt::Runtime& runtime, const Options& options);
  ~HeadlessLoop();
  HeadlessLoop(const HeadlessLoop&) = delete;
  HeadlessLoop& operator=(const HeadlessLoop&) = delete;

  /// One fixed step of the runtime (paced and shown as asked); always true.
  bool Step();

  /// When the last step ended (the steady clock).
  std::chrono::steady_clock::time_point StepEnded() const { return m_stepEnded; }
  /// The time a step takes (the monotonic clock), its median and 99th percentile in µs.
  std::pair<int, int> TimePerStep() const { return {m_frameMicros.Median(), m_frameMicros.Percentile(0.99)}; }
  /// The log's last line: frames, game time, and what is the machine's (wall time since
  /// `wallStart`, peak memory, time per step), which the report keeps out.
  std::string FiguresLine(std::chrono::steady_clock::time_point wallStart) const;

  /// A stage has ended: its line replaces the live one (on a terminal) or follows the last.
  void StageEnded(const std::string& line);

 private:
  using Clock = std::chrono::steady_clock;

  void Print();
  void ClearLine();

  rt::Runtime& m_runtime;
  double m_pace;
  bool m_progress;
  bool m_live;
  bool m_open = false;
  int m_width = 0;  // of the live line on screen
  bool m_wrapped = false;
  rt::Log::Sink m_previousSink;
  Clock::time_point m_start{};
  Clock::time_point m_printed{};
  Clock::time_point m_stepEnded{};
  // Whole µs up to 20 ms (a longer step counts as 20 ms): a step never allocates for it,
  // however long the run.
  rt::Histogram m_frameMicros{20000};
};

}  // namespace app
