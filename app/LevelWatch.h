#pragma once
// --watch: while the window runs, the level list's file is looked at twice a second. An
// edit that has held still since the look before is built, for the stage on screen, with
// the game's own builder on a runtime of its own; when it builds without a fault the game
// takes the new list and starts that stage again from it, and otherwise the stage stays as
// it was and a panel over the game shows the first fault until a good save takes it away.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rt/core/GameObject.h"
#include "rt/core/Handle.h"

namespace game {
class GameConfig;
struct StageBuildReport;
}  // namespace game

namespace rt {
class LogCapture;
class Runtime;
class TextLabel;
class UiTransform;
}  // namespace rt

namespace app {

/// What building one level of a level list met, judged as `splitstride levels` judges it.
struct LevelCheck {
  /// The level built: the stage number mapped onto the list as the builder maps it (0 when
  /// the list has no level to map onto).
  int level = 0;
  /// Road pieces placed.
  int pieces = 0;
  /// Every fault, in the order met; none: the level builds and can be won.
  std::vector<std::string> faults;
  /// Of a level without faults, the rules of a run that it breaks, as `splitstride levels`
  /// words them: it builds, but a run may not survive it.
  std::vector<std::string> rules;
};

/// Judges one build of level `check.level`, under `road`, as the level checker words it.
/// Its faults: `error` (what the build threw, or empty), the templates it missed, the error
/// lines `log` caught while it built, and, for a build that did not throw, no end piece,
/// entries after it, a deadline not below the lowest road. A level without faults is then
/// held to the rules of a run, on the road as built (`check.rules`).
void JudgeLevel(const rt::GameObject& road, const game::StageBuildReport& report, const game::GameConfig& config,
                const std::string& error, const rt::LogCapture& log, LevelCheck& check);

/// Builds stage `stage` of the level list `text` on a runtime of its own (templates read
/// afresh from `assetsDir`), through the configuration the builder reads: the game's own
/// while one is loaded, which holds its own document again afterwards; a level that builds
/// is then held to the rules of a run. The live scene is not touched.
LevelCheck CheckLevelText(const std::filesystem::path& assetsDir, std::string_view text, int stage);

/// `text` cut into lines of at most `width` characters at spaces (a longer word is cut
/// where it must), at most `maxLines` of them; the last ends in "..." when some is left out.
std::string WrapText(std::string_view text, size_t width, size_t maxLines);

class LevelWatch {
 public:
  using Clock = std::chrono::steady_clock;
  /// How often the file is looked at.
  static constexpr Clock::duration kLookEvery = std::chrono::milliseconds(500);

  /// Watches "config/level" of the runtime's assets, taking the file as it is now as the
  /// list the game loads. Made after the scene is loaded, on the runtime's thread.
  explicit LevelWatch(rt::Runtime& runtime);
  ~LevelWatch();
  LevelWatch(const LevelWatch&) = delete;
  LevelWatch& operator=(const LevelWatch&) = delete;

  /// Between frames: looks at the file when a look is due (its modification time and size),
  /// and offers its text once a change has held still for one look.
  void Poll(Clock::time_point now = Clock::now());
  /// Checks the text for the stage on screen. Without a fault the game takes it and the
  /// stage starts again from it in the next frame, as a stage start does (a rule of a run
  /// that it breaks is shown in the panel meanwhile); with one, the stage stays and the
  /// panel shows the first fault. True when taken. The stage start runs at the runtime's
  /// widget step, which the watch holds until the next Poll.
  bool Offer(std::string_view text);

  /// The first fault of the last text refused; empty while the last one offered was taken.
  const std::string& Error() const { return m_error; }
  /// The file watched.
  const std::filesystem::path& File() const { return m_file; }

 private:
  // Modification time and size, or none while the file is missing.
  struct Stamp {
    bool exists = false;
    std::filesystem::file_time_type time{};
    uintmax_t size = 0;
    bool operator==(const Stamp&) const = default;
  };
  Stamp Look() const;
  std::optional<std::string> ReadFile() const;
  // The panel with a title over `text`, in `color`.
  void ShowPanel(const std::string& title, const std::string& text, const rt::Color& color);
  void ShowError(const std::string& text);
  void HideError();

  rt::Runtime& m_runtime;
  std::filesystem::path m_assets;
  std::filesystem::path m_file;
  Stamp m_seen;
  bool m_settling = false;
  std::optional<Clock::time_point> m_lastLook;
  std::string m_error;
  // Set while the stage start of a list taken waits for its frame.
  std::shared_ptr<bool> m_restart;
  // The panel over the game, made at the first fault.
  rt::Ref<rt::GameObject> m_panel;
  rt::Ref<rt::TextLabel> m_label;
  rt::Ref<rt::UiTransform> m_box;
};

}  // namespace app
