#pragma once
// The stage runner: plays stages from the start screen the way a player does, one after the
// other, going from one to the next only through the buttons of the outcome screens (START,
// NEXT, RETRY, REVIVE, BONUS VIDEO and the shop's). Details in docs/headless.md.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Options.h"
#include "RunInput.h"
#include "RunReport.h"
#include "rt/core/GameObject.h"

namespace rt {
class Runtime;
class Toggle;
}  // namespace rt

namespace app {

class AutoPlayer;
struct InputScript;

class StageRunner {
 public:
  /// How the stage before left its outcome screen for the start screen.
  enum class Leave { None, Next, Retry };

  /// `step` runs one frame and says false once no more can run (the window closed).
  StageRunner(rt::Runtime& runtime, const Options& options, RunInput& input, AutoPlayer* player,
              const InputScript* script, std::function<bool()> step);

  /// The scene parts the runner drives; a message naming the first missing one, or empty.
  std::string Bind();

  /// The stages of --stages, or with --autoplay alone from the saved stage on until the
  /// bounds end: NEXT after a victory, RETRY after a death. In a range a death ends it unless
  /// retries are left; a stage with an error or a timeout ends it. `ended` hears each stage.
  void PlayStages(const std::function<void(const StageResult&)>& ended);
  /// Plays one stage: leaves the outcome screen of the one before through its button (none
  /// for the stage the start-up built), taps START, runs to the outcome (reviving when
  /// asked to), and on a victory plays the bonus video when asked to.
  StageResult Play(Leave leave);
  /// Frames with no stage of the runner's own until the bounds end or the window closes.
  void PlayOn();

  /// One frame, unless --frames or --seconds are spent or the window has closed.
  bool Frame();
  bool BoundsLeft() const;

  /// What --shop did, once the shop has been visited.
  const std::optional<ShopVisit>& Shop() const { return m_shop; }

 private:
  // A button the runner taps, found through its screen's component, with the object path a
  // scripted click resolves.
  struct Button {
    rt::Ref<rt::GameObject> object;
    std::string path;
    /// "the next button": what the report calls it.
    std::string name;
    bool Shown() const { return object && object->ActiveInHierarchy(); }
  };
  enum class Wait { Done, Stopped, TimedOut };

  static Button ButtonOf(const rt::Ref<rt::GameObject>& object, std::string name);
  template <typename Done>
  Wait WaitFor(double seconds, Done done);
  bool Tap(const Button& button);
  template <typename Took>
  bool TapFor(StageResult& r, const Button& button, Took took);
  bool TapAway(StageResult& r, const Button& button, const rt::Ref<rt::GameObject>& screen);
  Wait WaitOutVideo(StageResult& r, const std::string& what);
  void Run(StageResult& r, Leave leave);
  bool Revive(StageResult& r);
  void Bonus(StageResult& r);
  float ArrowZ() const;
  std::vector<std::string> ShownCells() const;
  std::vector<rt::Ref<rt::Toggle>> Tabs() const;
  bool VisitShop(StageResult& r);
  bool Ready() const;
  void Measure(StageResult& r);

  rt::Runtime& m_runtime;
  const Options& m_options;
  RunInput& m_input;
  AutoPlayer* m_player;
  const InputScript* m_script;
  std::function<bool()> m_step;
  Button m_start, m_next, m_retry, m_double, m_reborn, m_shopOpen, m_shopClose;
  rt::Ref<rt::GameObject> m_shopPanel, m_cells, m_tabs;
  // Set once the shop has been visited (it is, once, before the run's first START).
  std::optional<ShopVisit> m_shop;
  rt::Ref<rt::GameObject> m_arrow;
  rt::Ref<rt::GameObject> m_waitPanel;
  uint64_t m_clickFrame = 0;
  double m_clickTime = 0;
  bool m_stopped = false;
};

}  // namespace app
