// The simulated network's script: the settings file, and the named modes laid over it.

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "rt/platform/SimulatedAds.h"
#include "rt/data/Assets.h"
#include "rt/core/Log.h"

namespace rt {

// --- Settings file ------------------------------------------------------------------------

namespace {

using json = nlohmann::json;

constexpr const char* kSettingsPath = "settings/ads";

// Reads members of one object of the settings file; a member that does not fit is logged
// with its JSON pointer and left at its default.
class Reader {
 public:
  Reader(const json& object, std::string pointer) : m_object(object), m_pointer(std::move(pointer)) {
    if (!m_object.is_object()) Fault("", "expected an object");
  }
  ~Reader() {
    if (!m_object.is_object()) return;
    for (const auto& [key, value] : m_object.items())
      if (std::find(m_known.begin(), m_known.end(), key) == m_known.end()) Fault("/" + key, "unknown member");
  }

  const json* Member(const char* key) {
    m_known.emplace_back(key);
    if (!m_object.is_object()) return nullptr;
    auto it = m_object.find(key);
    return it == m_object.end() ? nullptr : &*it;
  }
  void Bool(const char* key, bool& out) {
    if (const json* v = Member(key)) {
      if (v->is_boolean()) out = v->get<bool>();
      else Fault(key, "expected true or false");
    }
  }
  void Int(const char* key, int& out, int min) {
    if (const json* v = Member(key)) {
      // An unsigned number past the signed range would read back wrapped.
      bool fits = v->is_number_integer() && !(v->is_number_unsigned() && v->get<uint64_t>() > INT32_MAX);
      if (fits && v->get<int64_t>() >= min && v->get<int64_t>() <= INT32_MAX) out = v->get<int>();
      else Fault(key, "expected an integer of at least " + std::to_string(min));
    }
  }
  void Text(const char* key, std::string& out) {
    if (const json* v = Member(key)) {
      if (v->is_string()) out = v->get<std::string>();
      else Fault(key, "expected a string");
    }
  }
  template <typename E>
  bool Enum(const json& v, const std::string& where, const std::vector<std::pair<const char*, E>>& names, E& out) {
    if (v.is_string())
      for (const auto& [name, value] : names)
        if (v.get<std::string>() == name) {
          out = value;
          return true;
        }
    std::string list;
    for (const auto& [name, value] : names) list += (list.empty() ? "" : ", ") + std::string(name);
    Fault(where, "expected one of " + list);
    return false;
  }
  template <typename E>
  void Enum(const char* key, const std::vector<std::pair<const char*, E>>& names, E& out) {
    if (const json* v = Member(key)) Enum(*v, key, names, out);
  }
  void Fault(const std::string& key, const std::string& what) const {
    std::string at = m_pointer + (key.empty() || key[0] == '/' ? key : "/" + key);
    Log::Error(std::string(kSettingsPath) + ".json at " + (at.empty() ? "/" : at) + ": " + what);
  }
  const std::string& Pointer() const { return m_pointer; }

 private:
  const json& m_object;
  std::string m_pointer;
  std::vector<std::string> m_known;
};

const std::vector<std::pair<const char*, AdOutcome>> kOutcomes = {
    {"fill", AdOutcome::Fill}, {"error", AdOutcome::Error}, {"never", AdOutcome::NeverAnswer}};
const std::vector<std::pair<const char*, AdViewerAction>> kViewerActions = {
    {"watch", AdViewerAction::Watch}, {"skip", AdViewerAction::Skip}, {"close", AdViewerAction::Close},
    {"error", AdViewerAction::Error}, {"wait", AdViewerAction::Wait}};
const std::vector<std::pair<const char*, SplashViewerAction>> kSplashActions = {
    {"timeOver", SplashViewerAction::TimeOver}, {"skip", SplashViewerAction::Skip},
    {"click", SplashViewerAction::Click}, {"wait", SplashViewerAction::Wait}};

}  // namespace

AdNetworkSettings AdNetworkSettings::FromJson(std::string_view text) {
  AdNetworkSettings s;
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    Log::Error(std::string(kSettingsPath) + ".json: not valid JSON; the defaults apply");
    return s;
  }
  Reader root(doc, "");
  if (const json* v = root.Member("init")) {
    Reader r(*v, "/init");
    r.Bool("succeeds", s.init.succeeds);
    r.Text("message", s.init.message);
    r.Int("latencyMs", s.init.latencyMs, 0);
  }
  if (const json* v = root.Member("load")) {
    Reader r(*v, "/load");
    if (const json* f = r.Member("fillRate")) {
      if (f->is_number() && f->get<double>() >= 0.0 && f->get<double>() <= 1.0) s.load.fillRate = f->get<double>();
      else r.Fault("fillRate", "expected a number from 0 to 1");
    }
    if (const json* list = r.Member("outcomes")) {
      if (!list->is_array()) r.Fault("outcomes", "expected a list");
      else
        for (size_t i = 0; i < list->size(); ++i) {
          AdOutcome o{};
          if (r.Enum((*list)[i], "outcomes/" + std::to_string(i), kOutcomes, o)) s.load.outcomes.push_back(o);
        }
    }
    r.Bool("neverAnswers", s.load.neverAnswers);
    r.Int("latencyMs", s.load.latencyMs, 0);
    r.Int("errorCode", s.load.errorCode, INT32_MIN);
    r.Text("errorMessage", s.load.errorMessage);
    r.Bool("cached", s.load.cached);
  }
  if (const json* v = root.Member("video")) {
    Reader r(*v, "/video");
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
  if (const json* v = root.Member("splash")) {
    Reader r(*v, "/splash");
    r.Enum("outcome", kOutcomes, s.splash.outcome);
    r.Int("latencyMs", s.splash.latencyMs, 0);
    r.Enum("action", kSplashActions, s.splash.action);
    r.Int("durationMs", s.splash.durationMs, 0);
    r.Int("interactionType", s.splash.interactionType, INT32_MIN);
    r.Bool("download", s.splash.download);
  }
  if (const json* v = root.Member("mediaExtra")) {
    if (!v->is_object()) {
      root.Fault("mediaExtra", "expected an object of texts");
    } else {
      std::map<std::string, std::string> extra;
      bool ok = true;
      for (const auto& [key, value] : v->items()) {
        if (value.is_string()) {
          extra[key] = value.get<std::string>();
        } else {
          ok = false;
          root.Fault("mediaExtra/" + key, "expected a string");
        }
      }
      if (ok) s.mediaExtra = std::move(extra);
    }
  }
  if (const json* v = root.Member("seed")) {
    if (v->is_number_unsigned()) s.seed = v->get<uint64_t>();
    else root.Fault("seed", "expected a non-negative integer");
  }
  return s;
}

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
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const Mode& m : kModes) out.emplace_back(m.name);
    return out;
  }();
  return names;
}

bool AdNetworkSettings::ApplyMode(std::string_view mode, AdNetworkSettings& settings) {
  for (const Mode& m : kModes)
    if (mode == m.name) {
      m.apply(settings);
      return true;
    }
  return false;
}

}  // namespace rt
