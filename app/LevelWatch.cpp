#include "LevelWatch.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <utility>

#include "GameTypes.h"
#include "LevelMapSurvey.h"
#include "core/GameConfig.h"
#include "core/GameData.h"
#include "core/GameLogic.h"
#include "core/StandaloneStage.h"
#include "player/PlayerControl.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/data/Assets.h"
#include "rt/data/Json.h"
#include "rt/data/Text.h"
#include "rt/motion/Tween.h"
#include "rt/ui/Ui.h"
#include "screens/MainUI.h"

namespace app {
namespace {
constexpr const char* kResource = "config/level";
// Above every canvas of the game, the shop and its veils included.
constexpr int kPanelOrder = 1000;
constexpr int kFontSize = 34;
// A fault that keeps the old road, in red; a rule of a run that the new road breaks, in amber.
constexpr rt::Color kFaultColor{1, 0.32f, 0.3f, 1};
constexpr rt::Color kRuleColor{1, 0.76f, 0.28f, 1};
// DejaVu Sans Bold at 34 units averages about 18 units a character in a fault line: 50 of
// them fit the panel of a portrait canvas inside its margins.
constexpr size_t kLineWidth = 50;
constexpr size_t kFaultLines = 4;
// The panel's height: its margins, and a line skip for each line.
constexpr float kPadding = 40;
constexpr float kLineSkip = 42;

// Puts the configuration the builder reads back as it was, whatever the build threw.
class SwapBack {
 public:
  SwapBack(game::GameConfig& live, game::GameConfig& held) : m_live(live), m_held(held) {
    if (&m_live != &m_held) m_live.Swap(m_held);
  }
  ~SwapBack() {
    if (&m_live != &m_held) m_live.Swap(m_held);
  }
  SwapBack(const SwapBack&) = delete;
  SwapBack& operator=(const SwapBack&) = delete;

 private:
  game::GameConfig& m_live;
  game::GameConfig& m_held;
};

std::vector<std::string> ErrorLines(const rt::LogCapture& log) {
  std::vector<std::string> lines;
  for (const std::string& line : log.Lines())
    if (line.starts_with("error: ")) lines.push_back(line.substr(7));
  return lines;
}

}  // namespace

void JudgeLevel(const rt::GameObject& road, const game::StageBuildReport& report, const game::GameConfig& config,
                const std::string& error, const rt::LogCapture& log, LevelCheck& check) {
  const int n = check.level;
  const std::string level = "level " + std::to_string(n);
  if (!error.empty()) check.faults.push_back(error);
  for (const auto& miss : report.missing) {
    std::string where = level + ", entry " + std::to_string(miss.entry);
    if (miss.slot >= 0) where += " slot " + std::to_string(miss.slot);
    check.faults.push_back(where + ": no template \"" + miss.path + "\", nothing placed");
  }
  const std::string prefix = level + ": ";
  for (const std::string& text : ErrorLines(log)) check.faults.push_back(text.starts_with(prefix) ? text : prefix + text);
  if (!error.empty()) return;

  int entries = 0;
  float deadline = 0;
  bool hasDeadline = true;
  const rt::JsonList* blocks = nullptr;
  try {
    blocks = config.GetLevelBlockList(n);
    entries = blocks ? static_cast<int>(blocks->size()) : 0;
    deadline = config.GetLevelDeadLine(n);
  } catch (const std::exception&) {
    hasDeadline = false;  // the build would have thrown first
  }
  if (!report.ended) {
    check.faults.push_back(level + ": no end piece (type 100), the stage cannot be won");
  } else if (report.entries < entries) {
    const std::string first = std::to_string(report.entries);
    const std::string last = std::to_string(entries - 1);
    check.faults.push_back(level + (first == last ? ": entry " + first + " comes" : ": entries " + first + " to " + last + " come") +
                           " after the end piece, ignored");
  }
  if (hasDeadline && report.placed > 0 && deadline >= report.lowest)
    check.faults.push_back(level + ": the deadline " + rt::Text::Float7(deadline) + " is not below the lowest road " +
                           rt::Text::Float7(report.lowest));

  // The run's rules judge a road built as written: on a level that did not build cleanly
  // they would only repeat its faults in other words.
  if (!check.faults.empty() || !blocks) return;
  StageSurvey survey = SurveyStage(road, *blocks, report);
  survey.deadline = deadline;
  survey.hasDeadline = hasDeadline;
  check.rules = CheckLevelRules(survey);
}

LevelCheck CheckLevelText(const std::filesystem::path& assetsDir, std::string_view text, int stage) {
  LevelCheck check;
  // Everything the loader and the builder log is the check's, not the game's log.
  rt::LogCapture log;
  rt::RuntimeOptions ro;
  ro.assetsDir = assetsDir;
  rt::Runtime runtime(ro);
  game::RegisterGameTypes(runtime.GetTypes());
  game::StandaloneStage standalone(runtime);

  standalone.Config().InitFromText(text);
  if (std::vector<std::string> loaded = ErrorLines(log); !loaded.empty()) {
    // The loader only says that the text is no JSON; the parser says where.
    try {
      (void)rt::JsonDoc::Parse(text);
    } catch (const std::exception& e) {
      // "not valid JSON: [json.exception.parse_error.101] parse error at line 1, ...":
      // only where and why.
      std::string_view why = e.what();
      if (const size_t at = why.find("] "); why.starts_with("not valid JSON: [") && at != std::string_view::npos)
        why.remove_prefix(at + 2);
      loaded.front() += ": " + std::string(why);
    }
    check.faults = std::move(loaded);
    return check;
  }

  // The builder reads the registered configuration: the game's, when it runs.
  game::GameConfig& builderConfig = *game::GameConfig::Instance();
  SwapBack swap(builderConfig, standalone.Config());
  game::StageBuildReport report;
  standalone.Logic().SetBuildReport(&report);
  log.Clear();
  std::string error;
  try {
    standalone.Logic().BuildStage(stage);
  } catch (const std::exception& e) {
    error = e.what();
  }
  check.level = report.level;
  check.pieces = report.placed;
  if (check.level == 0) {
    // It failed before it could map the stage: the list has no levels, or none can be read.
    check.faults.push_back(error.empty() ? "the level list has no levels" : error);
    return check;
  }
  JudgeLevel(standalone.Root(), report, builderConfig, error, log, check);
  return check;
}

std::string WrapText(std::string_view text, size_t width, size_t maxLines) {
  if (width == 0 || maxLines == 0) return {};
  std::vector<std::string> lines;
  std::string line;
  std::istringstream words{std::string(text)};
  for (std::string word; words >> word;) {
    std::string_view rest = word;
    // A word longer than a line fills lines of its own.
    while (rest.size() > width) {
      if (!line.empty()) lines.push_back(std::exchange(line, {}));
      lines.emplace_back(rest.substr(0, width));
      rest.remove_prefix(width);
    }
    if (rest.empty()) continue;
    if (line.empty()) {
      line = rest;
    } else if (line.size() + 1 + rest.size() <= width) {
      line += ' ';
      line += rest;
    } else {
      lines.push_back(std::exchange(line, std::string(rest)));
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  if (lines.size() > maxLines) {
    lines.resize(maxLines);
    std::string& last = lines.back();
    if (last.size() + 3 > width) last.resize(width > 3 ? width - 3 : 0);
    last += "...";
  }
  std::string out;
  for (const std::string& l : lines) {
    if (!out.empty()) out += '\n';
    out += l;
  }
  return out;
}

LevelWatch::LevelWatch(rt::Runtime& runtime)
    : m_runtime(runtime),
      m_assets(runtime.GetAssets().Root()),
      m_file(runtime.GetAssets().Resolve(kResource, ".json").value_or(m_assets / "config" / "level.json")) {
  m_seen = Look();
  rt::Log::Write("watch: looking at " + m_file.string() + " for changes");
}

LevelWatch::~LevelWatch() {
  if (m_restart) m_runtime.SetWidgetStep(nullptr);
}

LevelWatch::Stamp LevelWatch::Look() const {
  Stamp stamp;
  std::error_code ec;
  stamp.time = std::filesystem::last_write_time(m_file, ec);
  if (ec) return {};
  stamp.size = std::filesystem::file_size(m_file, ec);
  if (ec) return {};
  stamp.exists = true;
  return stamp;
}

std::optional<std::string> LevelWatch::ReadFile() const {
  std::ifstream in(m_file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  // As the assets read text: a byte-order mark is no part of it.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return text;
}

void LevelWatch::Poll(Clock::time_point now) {
  if (m_restart && !*m_restart) {
    m_runtime.SetWidgetStep(nullptr);
    m_restart.reset();
  }
  if (m_lastLook && now - *m_lastLook < kLookEvery) return;
  m_lastLook = now;
  const Stamp stamp = Look();
  if (stamp != m_seen) {
    // Editors write in steps: wait for a look that finds it as this one did.
    m_seen = stamp;
    m_settling = true;
    return;
  }
  if (!m_settling) return;
  m_settling = false;
  if (std::optional<std::string> text = ReadFile()) {
    Offer(*text);
    return;
  }
  const std::string fault = "cannot read " + m_file.string();
  rt::Log::Error("watch: the stage stays as it was: " + fault);
  ShowError(fault);
}

bool LevelWatch::Offer(std::string_view text) {
  rt::Ref<game::GameData> data = game::GameData::Instance();
  rt::Ref<game::GameConfig> config = game::GameConfig::Instance();
  if (!data || !config || !game::GameLogic::Instance() || !game::MainUI::Instance() ||
      !game::PlayerControl::Instance()) {
    rt::Log::Error("watch: the scene has no game to rebuild");
    return false;
  }
  const int stage = data->CurStage();
  LevelCheck check = CheckLevelText(m_assets, text, stage);
  if (!check.faults.empty()) {
    const std::string what = check.level > 0 ? "level " + std::to_string(check.level) : "stage " + std::to_string(stage);
    for (const std::string& fault : check.faults)
      rt::Log::Error("watch: " + what + " not rebuilt, " + kResource + " has a fault: " + fault);
    std::string shown = check.faults.front();
    if (check.faults.size() > 1) shown += " (" + std::to_string(check.faults.size() - 1) + " more in the log)";
    ShowError(shown);
    return false;
  }

  config->InitFromText(text);
  HideError();
  if (!check.rules.empty()) {
    for (const std::string& rule : check.rules)
      rt::Log::Write("watch: level " + std::to_string(check.level) + " breaks a rule of a run: " + rule);
    std::string shown = check.rules.front();
    if (check.rules.size() > 1) shown += " (" + std::to_string(check.rules.size() - 1) + " more in the log)";
    ShowPanel(std::string(kResource) + " taken, but a run may not survive it:", shown, kRuleColor);
  }
  if (!m_restart) {
    // At the widget step of the next frame, where a button's click starts a stage, and
    // after the clicks: a stage start that a click began in this frame or the one before
    // gives way to this one instead of building a second road beside it.
    m_restart = std::make_shared<bool>(true);
    m_runtime.SetWidgetStep([due = m_restart] {
      if (!*due) return;
      *due = false;
      // A run cut short in a turn or on a slope would go on turning the character after it
      // stands at the start: the run ends here as a death ends it, its turns stopped.
      game::PlayerControl& player = *game::PlayerControl::Instance();
      if (player.IsRunning()) {
        rt::Tweens::KillTarget(&player.GetTransform());
        if (player.followObj) rt::Tweens::KillTarget(&player.followObj->GetTransform());
      }
      game::GameLogic& logic = *game::GameLogic::Instance();
      logic.StopAllRoutines();
      logic.StartGame(false);
      game::MainUI::Instance()->ShowStart();
    });
  }
  rt::Log::Write("watch: level " + std::to_string(check.level) + " rebuilt from " + kResource + " (" +
                 std::to_string(check.pieces) + " pieces)");
  return true;
}

void LevelWatch::ShowError(const std::string& text) {
  ShowPanel(std::string(kResource) + " not taken:", text, kFaultColor);
  m_error = text;
}

void LevelWatch::ShowPanel(const std::string& title, const std::string& text, const rt::Color& color) {
  if (!m_panel) {
    // A canvas of its own over the game's: a dark band along the top, the fault in red.
    rt::Scene& scene = m_runtime.GetScene();
    rt::GameObject& canvasObject = scene.CreateObject("WatchCanvas");
    canvasObject.SetLayer(rt::Layers::NameToIndex("UI"));
    canvasObject.AddComponent<rt::Canvas>().SetSortOrder(kPanelOrder);
    rt::GameObject& panel = scene.CreateObject("watchError", &canvasObject.GetTransform());
    panel.SetLayer(canvasObject.Layer());
    rt::UiTransform& box = panel.AddComponent<rt::UiTransform>();
    box.SetAnchors({0, 1}, {1, 1});
    box.SetPivot({0.5f, 1});
    box.SetAnchoredPosition({0, -24});
    rt::Image& back = panel.AddComponent<rt::Image>();
    back.SetColor({0.07f, 0.04f, 0.05f, 0.92f});
    // Presses go on to the game below it.
    back.SetRaycastTarget(false);
    rt::GameObject& line = scene.CreateObject("txtError", &panel.GetTransform());
    line.SetLayer(canvasObject.Layer());
    rt::UiTransform& inner = line.AddComponent<rt::UiTransform>();
    inner.SetAnchors({0, 0}, {1, 1});
    inner.SetSize({-56, -24});
    rt::TextLabel& label = line.AddComponent<rt::TextLabel>();
    label.SetFontSize(kFontSize);
    label.SetAlignment("left");
    m_panel = rt::RefOf(canvasObject);
    m_label = rt::RefOf(label);
    m_box = rt::RefOf(box);
  }
  const std::string shown = title + "\n" + WrapText(text, kLineWidth, kFaultLines);
  m_label->SetText(shown);
  m_label->SetColor(color);
  // As tall as its lines.
  const auto lines = static_cast<float>(std::count(shown.begin(), shown.end(), '\n') + 1);
  m_box->SetSize({-48, kPadding + kLineSkip * lines});
  m_panel->SetActive(true);
}

void LevelWatch::HideError() {
  m_error.clear();
  if (m_panel) m_panel->SetActive(false);
}

}  // namespace app
