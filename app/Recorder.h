#pragma once
// --record FILE: the presses, releases and clicks of a run, written in the format --input
// reads, so that the file replays the run. A press and release on a widget that clicks it
// is written as a click on the widget's object path (a window's canvas need not be the
// headless one); other presses as down and up, with their position when it is not the
// default. The file is written again at the end of each stage and of the run.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rt/core/Input.h"

namespace rt {
class GameObject;
class UiSystem;
}  // namespace rt

namespace app {

/// The object path of a scripted click: root name, then child names, "/"-separated; a name
/// that an earlier sibling has too gets "[k]", its place among them.
std::string ClickPathOf(const rt::GameObject& obj);

class Recorder {
 public:
  /// `stages`: frames count per stage from its start click, under "stage N" headers, and
  /// the runner's own taps are left out (the runner taps again on replay); else frames are
  /// the run's and every click is written.
  Recorder(std::filesystem::path file, bool stages);

  /// Makes the file (empty for now); false with Error() set when it cannot be written.
  bool Open();
  const std::string& Error() const { return m_error; }

  /// The stage's start click is at `clickFrame`: its lines count from there.
  void BeginStage(int stage, uint64_t clickFrame);
  /// The stage ended with this line ("stage 2: victory, ..."), kept in the file's head; the
  /// file is written again.
  void EndStage(const std::string& stageLine, uint64_t frames);

  /// This frame's events at its input step, before the UI has seen them; those in
  /// [runnerFrom, runnerTo) are the runner's own taps.
  void Frame(rt::UiSystem& ui, uint64_t frame, std::span<const rt::PointerEvent> events, size_t runnerFrom,
             size_t runnerTo);

  /// The run is over after this many frames (what a replay without --stages runs for).
  void EndRun(uint64_t frames) { m_runFrames = frames; }

  /// Writes the whole file; false with Error() set.
  bool Write();

  /// The file's text as it stands.
  std::string Text() const;

 private:
  struct Line {
    int section = 0;  // index into m_sections + 1; 0: outside any
    uint64_t frame = 0;
    std::string text;  // after the frame number: "down 540 500", "click Canvas/..."
  };
  struct Section {
    int stage = 0;
    uint64_t base = 0;
  };
  // A press that began on a widget: a click if it ends there, else a down and an up.
  struct Pending {
    uint64_t frame = 0;
    rt::PointerEvent event;
    const void* handler = nullptr;
    std::string path;
  };

  void Add(uint64_t frame, std::string text);
  static std::string PressText(const rt::PointerEvent& e);

  std::filesystem::path m_file;
  bool m_stages;
  std::string m_error;
  std::vector<std::string> m_results;
  std::vector<Section> m_sections;
  std::vector<Line> m_lines;
  // Within a stage (from its click to its outcome); always without --stages.
  bool m_open = false;
  uint64_t m_runFrames = 0;
  std::optional<Pending> m_pending;
};

}  // namespace app
