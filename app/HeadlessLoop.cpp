#include "HeadlessLoop.h"

#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <thread>

#include "RunReport.h"
#include "core/GameData.h"
#include "core/GameLogic.h"
#include "player/PlayerControl.h"
#include "rt/core/Runtime.h"
#include "rt/data/Text.h"

namespace app {
namespace {
// Every step is this long, whatever the wall clock says.
constexpr float kFrameTime = 1.0f / 60.0f;

// The monotonic clock, read in user space: the thread's CPU clock is a system call on
// some machines, and read twice a frame it was a tenth of a fast run's wall time.
int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// To `places` decimals: "2.604".
std::string Fixed(double v, int places) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", places, v);
  return text;
}
}  // namespace

HeadlessLoop::HeadlessLoop(rt::Runtime& runtime, const Options& options)
    : m_runtime(runtime),
      m_pace(options.pace),
      m_progress(options.progress),
      m_live(options.progress && isatty(STDOUT_FILENO) != 0) {
  // A log line on the same terminal (every line, or with --log only the errors) would
  // otherwise run on from the live line: it is wiped first and redrawn after it.
  if (m_live && isatty(STDERR_FILENO) != 0) {
    m_wrapped = true;
    m_previousSink = rt::Log::SetSink([this, toFile = !options.logFile.empty()](std::string_view line) {
      if (!toFile || line.starts_with("error: ")) {
        ClearLine();
        m_printed = {};
      }
      if (m_previousSink) m_previousSink(line);
    });
  }
}

HeadlessLoop::~HeadlessLoop() {
  ClearLine();
  if (m_wrapped) rt::Log::SetSink(std::move(m_previousSink));
}

bool HeadlessLoop::Step() {
  const int64_t before = MonotonicNs();
  m_runtime.Step(kFrameTime);
  const int64_t after = MonotonicNs();
  m_frameMicros.Add(static_cast<int>((after - before + 500) / 1000));
  // The steady clock is the monotonic one: the step's end is read once.
  const auto now = Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(after)));
  m_stepEnded = now;
  if (m_pace > 0) {
    if (m_start == Clock::time_point{}) m_start = now;
    auto due = m_start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_runtime.Now() / m_pace));
    if (due > now) std::this_thread::sleep_until(due);
  }
  if (m_live && now - m_printed >= std::chrono::milliseconds(100)) {
    m_printed = now;
    Print();
  }
  return true;
}

std::string HeadlessLoop::FiguresLine(std::chrono::steady_clock::time_point wallStart) const {
  const auto [median, p99] = TimePerStep();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return "headless run: " + std::to_string(m_runtime.FrameCount()) + " frames, " +
         rt::Text::Float7(static_cast<float>(m_runtime.Now())) + " s of game time, " + Fixed(wall, 3) + " s wall, " +
         std::to_string(PeakRssKb()) + " KB peak, frame time median " + std::to_string(median) +
         " µs, 99th percentile " + std::to_string(p99) + " µs";
}

void HeadlessLoop::StageEnded(const std::string& line) {
  if (!m_progress) return;
  ClearLine();
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void HeadlessLoop::Print() {
  const game::PlayerControl* pc = game::PlayerControl::Instance().Get();
  const game::GameLogic* logic = game::GameLogic::Instance().Get();
  const game::GameData* data = game::GameData::Instance().Get();
  if (!pc || !logic || !data) return;
  int count = logic->GetBlockCount();
  int passed = pc->GetPassBlock();
  double part = count > 0 ? std::clamp(static_cast<double>(passed) / count, 0.0, 1.0) : 0.0;
  constexpr int kBar = 24;
  int filled = static_cast<int>(part * kBar + 0.5);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kBar - filled), '-');
  char text[128];
  int n = std::snprintf(text, sizeof text, "stage %d  [%s] %3d%%  gold %d", data->CurStage(), bar.c_str(),
                        static_cast<int>(part * 100 + 0.5), pc->GetEatGold());
  // Padded over what a longer line before it left.
  m_width = std::max(m_width, std::clamp(n, 0, static_cast<int>(sizeof text) - 1));
  std::printf("\r%-*s", m_width, text);
  std::fflush(stdout);
  m_open = true;
}

void HeadlessLoop::ClearLine() {
  if (!m_open) return;
  std::printf("\r%*s\r", m_width, "");
  std::fflush(stdout);
  m_open = false;
  m_width = 0;
}

}  // namespace app
