// The simulated network's script: the settings file, and the named modes laid over it.

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

#include "rt/core/Log.h"
#include "rt/data/Assets.h"
#include "rt/data/Json.h"
#include "rt/platform/SimulatedAds.h"

namespace rt {

// --- Settings file ------------------------------------------------------------------------

namespace {

using json = nlohmann::json;

// Has no extension because LoadText is given it in this form; FromJson adds ".json" for the name
// shown in fault messages.
constexpr const char* kSettingsPath = "settings/ads";

// Reads members of one object of the settings file; a member that does not fit is logged
// with its JSON pointer and left at its default.
class Reader {
 public:
  explicit Reader(const JsonReader& object) : m_object(object) {
    if (!m_object.IsObject()) Fault(m_object, "expected an object");
  }
  // Every key requested through Member counts as known, so the check for strays must wait until
  // all reads are done, and a Reader's scope has to enclose them. A misspelt "latncyMs" is logged
  // here while latencyMs keeps its default. A value that is not an object was already logged by
  // the constructor, so it is passed over.
  ~Reader() {
    if (!m_object.IsObject()) return;
    for (const auto& [key, value] : m_object.Members())
      if (std::find(m_known.begin(), m_known.end(), key) == m_known.end()) Fault(value, "unknown member");
  }

  // Records the key even when the object lacks it. Read members through this call rather than
  // through m_object, or the destructor will log them as unknown.
  std::optional<JsonReader> Member(const char* key) {
    m_known.emplace_back(key);
    return m_object.Optional(key);
  }
  void Bool(const char* key, bool& out) {
    if (auto v = Member(key)) Try([&] { out = v->Bool(); });
  }
  // Whole is given INT32_MAX as its upper bound so that the cast to int loses nothing. Callers
  // pass INT32_MIN as min when negative values are acceptable.
  void Int(const char* key, int& out, int min) {
    if (auto v = Member(key))
      Try([&] { out = static_cast<int>(v->Whole(min, INT32_MAX, "expected an integer of at least " + std::to_string(min))); });
  }
  void Text(const char* key, std::string& out) {
    if (auto v = Member(key)) Try([&] { out = v->String(); });
  }
  // Matches names exactly, case included. A value that is not a string ends in the same fault as
  // an unknown name, for example "expected one of fill, error, never", listed in table order. The
  // result lets a caller reading a list drop the element; out is written only on a match.
  template <typename E>
  static bool Enum(const JsonReader& v, const std::vector<std::pair<const char*, E>>& names, E& out) {
    if (v.IsString())
      for (const auto& [name, value] : names)
        if (v.String() == name) {
          out = value;
          return true;
        }
    std::string list;
    for (const auto& [name, value] : names) list += (list.empty() ? "" : ", ") + std::string(name);
    Fault(v, "expected one of " + list);
    return false;
  }
  template <typename E>
  void Enum(const char* key, const std::vector<std::pair<const char*, E>>& names, E& out) {
    if (auto v = Member(key)) Enum(*v, names, out);
  }
  // Runs one read; its fault is logged and the value it was to set keeps its default.
  template <typename Read>
  static bool Try(Read read) {
    try {
      read();
      return true;
    } catch (const JsonReadError& e) {
      Log::Error(e.what());
      return false;
    }
  }
  static void Fault(const JsonReader& at, const std::string& what) { Log::Error(at.Fault(what)); }

 private:
  JsonReader m_object;
  std::vector<std::string> m_known;
};

// Serves both the queued load outcomes and the single splash outcome, so a name added here is
// accepted in both places.
const std::vector<std::pair<const char*, AdOutcome>> kOutcomes = {
    {"fill", AdOutcome::Fill}, {"error", AdOutcome::Error}, {"never", AdOutcome::NeverAnswer}};
const std::vector<std::pair<const char*, AdViewerAction>> kViewerActions = {
    {"watch", AdViewerAction::Watch}, {"skip", AdViewerAction::Skip}, {"close", AdViewerAction::Close},
    {"error", AdViewerAction::Error}, {"wait", AdViewerAction::Wait}};
const std::vector<std::pair<const char*, SplashViewerAction>> kSplashActions = {
    {"timeOver", SplashViewerAction::TimeOver}, {"skip", SplashViewerAction::Skip},
    {"click", SplashViewerAction::Click}, {"wait", SplashViewerAction::Wait}};

}  // namespace

// Starts from the defaults and overwrites one member at a time, so one bad value costs only
// itself, except in mediaExtra, which is taken whole or not at all.
AdNetworkSettings AdNetworkSettings::FromJson(std::string_view text) {
  AdNetworkSettings s;
  const JsonSource source{std::string(kSettingsPath) + ".json"};
  // The false argument turns off parse exceptions; malformed text yields a discarded value, tested
  // next.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    Log::Error(JsonFault::Text(JsonFault::Form::InFile, source.file, "", "not valid JSON; the defaults apply"));
    return s;
  }
  // Declared after doc and source, so it is destroyed before them; its destructor still walks the
  // document to log unknown top-level members.
  Reader root(JsonReader(doc, source));
  if (auto v = root.Member("init")) {
    Reader r(*v);
    r.Bool("succeeds", s.init.succeeds);
    r.Text("message", s.init.message);
    r.Int("latencyMs", s.init.latencyMs, 0);
  }
  if (auto v = root.Member("load")) {
    Reader r(*v);
    if (auto f = r.Member("fillRate")) Reader::Try([&] { s.load.fillRate = f->Number(0.0, 1.0, "expected a number from 0 to 1"); });
    if (auto list = r.Member("outcomes")) {
      std::vector<JsonReader> elements;
      if (Reader::Try([&] { elements = list->Elements("expected a list"); }))
        for (const JsonReader& e : elements) {
          AdOutcome o{};
          // A bad element is logged and skipped while the others keep their order: ["fill",
          // "bogus", "never"] queues Fill, then NeverAnswer.
          if (Reader::Enum(e, kOutcomes, o)) s.load.outcomes.push_back(o);
        }
    }
    r.Bool("neverAnswers", s.load.neverAnswers);
    r.Int("latencyMs", s.load.latencyMs, 0);
    r.Int("errorCode", s.load.errorCode, INT32_MIN);
    r.Text("errorMessage", s.load.errorMessage);
    r.Bool("cached", s.load.cached);
  }
  if (auto v = root.Member("video")) {
    Reader r(*v);
    r.Enum("action", kViewerActions, s.video.action);
    r.Enum("againAction", kViewerActions, s.video.againAction);
    r.Int("durationMs", s.video.durationMs, 0);
    r.Bool("barClick", s.video.barClick);
    r.Bool("again", s.video.again);
    r.Bool("rewardVerifies", s.video.rewardVerifies);
    r.Int("rewardAmount", s.video.rewardAmount, INT32_MIN);
    r.Text("rewardName", s.video.rewardName);
    r.Bool("download", s.video.download);
  }
  if (auto v = root.Member("splash")) {
    Reader r(*v);
    r.Enum("outcome", kOutcomes, s.splash.outcome);
    r.Int("latencyMs", s.splash.latencyMs, 0);
    r.Enum("action", kSplashActions, s.splash.action);
    r.Int("durationMs", s.splash.durationMs, 0);
    r.Int("interactionType", s.splash.interactionType, INT32_MIN);
    r.Bool("download", s.splash.download);
  }
  if (auto v = root.Member("mediaExtra")) {
    std::vector<std::pair<std::string, JsonReader>> members;
    if (Reader::Try([&] { members = v->Members("expected an object of texts"); })) {
      std::map<std::string, std::string> extra;
      bool ok = true;
      // Try stands before "&& ok" so that it runs for every member even after a failure, and each
      // bad one gets logged.
      for (const auto& member : members)
        ok = Reader::Try([&] { extra[member.first] = member.second.String(); }) && ok;
      // All or nothing: {"a": "x", "b": 3} logs the fault in b and leaves the default map, without
      // a. An empty object does replace the default, with an empty map.
      if (ok) s.mediaExtra = std::move(extra);
    }
  }
  if (auto v = root.Member("seed")) Reader::Try([&] { s.seed = v->Unsigned(); });
  return s;
}

// When there is no text to load, the defaults are returned and nothing is logged here.
AdNetworkSettings AdNetworkSettings::Load(Assets& assets) {
  std::optional<std::string> text = assets.LoadText(kSettingsPath);
  return text ? FromJson(*text) : AdNetworkSettings{};
}

// --- Named modes --------------------------------------------------------------------------

namespace {

// Every video load answers, filling at `fillRate` (so always or never), whatever the file
// queued or drew.
void EveryLoadAnswers(AdNetworkSettings& s, double fillRate) {
  s.load.fillRate = fillRate;
  s.load.outcomes.clear();
  s.load.neverAnswers = false;
}
void AlwaysFill(AdNetworkSettings& s) { EveryLoadAnswers(s, 1.0); }

// The apply member is a plain function pointer, so the lambdas in the table must not capture
// anything.
struct Mode {
  const char* name;
  void (*apply)(AdNetworkSettings&);
};

// In the order Modes() lists them.
const Mode kModes[] = {
    {"fill",
     [](AdNetworkSettings& s) {
       AlwaysFill(s);
       s.video.action = AdViewerAction::Watch;
     }},
    {"load-error", [](AdNetworkSettings& s) { EveryLoadAnswers(s, 0.0); }},
    {"skip",
     [](AdNetworkSettings& s) {
       AlwaysFill(s);
       s.video.action = AdViewerAction::Skip;
     }},
    // The network closes a video whose playback failed, so the showing still ends.
    {"playback-error",
     [](AdNetworkSettings& s) {
       AlwaysFill(s);
       s.video.action = AdViewerAction::Error;
     }},
    // Slow enough to see the waiting panel, well inside the game's patience for a load.
    {"slow",
     [](AdNetworkSettings& s) {
       AlwaysFill(s);
       s.load.latencyMs = 2500;
       s.video.action = AdViewerAction::Watch;
       s.video.durationMs = 4000;
     }},
    // No load answers; a splash load still ends with its own time-out.
    {"never", [](AdNetworkSettings& s) { s.load.neverAnswers = true; }},
};

}  // namespace

const std::vector<std::string>& AdNetworkSettings::Modes() {
  // Built from kModes on the first call and kept for the life of the program, so the returned
  // reference stays valid and a new table row is listed without further edits.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const Mode& m : kModes) out.emplace_back(m.name);
    return out;
  }();
  return names;
}

// Changes only the fields the mode names, so modes applied in turn add up: "slow" then "fill"
// keeps the 2500 ms load latency, while "never" then "fill" lets loads answer again. An unknown
// name returns false and leaves settings as they were.
bool AdNetworkSettings::ApplyMode(std::string_view mode, AdNetworkSettings& settings) {
  for (const Mode& m : kModes)
    if (mode == m.name) {
      m.apply(settings);
      return true;
    }
  return false;
}

}  // namespace rt
