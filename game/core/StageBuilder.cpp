// The stage builder: walks a level's entries from the start, keeping a running position
// and heading, and places one road piece per entry with its barriers and triggers.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "core/GameConfig.h"
#include "core/GameDefine.h"
#include "core/GameLogic.h"
#include "core/PieceTypes.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Message.h"
#include "rt/data/Assets.h"
#include "rt/data/Template.h"
#include "rt/data/Text.h"

namespace game {
namespace {
// Pitches and turns of at most this many degrees are flat; altitudes from it on are steps.
constexpr float kThreshold = 0.01f;

// Templates by type or code, loaded once per build; misses are not kept, so they are
// looked up again at their next use.
class TemplateCache {
 public:
  explicit TemplateCache(std::string prefix) : m_prefix(std::move(prefix)) {}
  rt::TemplatePtr Get(int code, std::string& path) {
    if (auto it = m_cache.find(code); it != m_cache.end()) return it->second;
    path = m_prefix + std::to_string(code);
    rt::TemplatePtr tpl = rt::Assets::Current().LoadTemplate(path);
    if (tpl) m_cache.emplace(code, tpl);
    return tpl;
  }

 private:
  std::string m_prefix;
  std::map<int, rt::TemplatePtr> m_cache;
};

// Where an entry stands, for error lines; the text is made only when a fault is thrown,
// so a clean build spends nothing on it.
struct EntryPlace {
  int level;
  size_t entry;
  std::string Text() const { return "level " + std::to_string(level) + ", entry " + std::to_string(entry); }
  std::string Key(const char* key) const { return Text() + ": \"" + key + "\""; }
  std::string Slot(const char* key, size_t j) const { return Key(key) + "[" + std::to_string(j) + "]"; }
};

bool Convertible(const rt::JsonValue& value) { return !value.IsList() && !value.IsObject(); }

// Dresses the stage in its level's theme: the template's sky, ground and scenery under the
// road root at the origin, so the next stage start clears it with the road. The look is
// never worth a stage: a theme that cannot be had is one error line and the road is built.
void PlaceTheme(const GameConfig& config, int nLevel, rt::GameObject* root) {
  std::string name;
  try {
    name = config.GetLevelTheme(nLevel);
  } catch (const ConfigError& e) {
    rt::Log::Error(e.what());
    return;
  }
  // Without a root the build fails at its first piece with its own line.
  if (name.empty() || !root) return;
  const std::string path = "Level/Themes/" + name;
  rt::TemplatePtr tpl = rt::Assets::Current().LoadTemplate(path);
  if (!tpl) {
    rt::Log::Error("level " + std::to_string(nLevel) + ": theme template " + path +
                   " is missing; the stage is built without it");
    return;
  }
  tpl->Instantiate(root->GetScene(), rt::Vector3{0, 0, 0}, rt::Quaternion{1, 0, 0, 0}, &root->GetTransform());
}

int32_t EntryInt(const rt::JsonValue& value, const EntryPlace& place, const char* key, size_t slot = SIZE_MAX) {
  int32_t out = 0;
  if (Convertible(value) && rt::Parse::TryInt32(value.ToText(), out)) return out;
  return ConfigInt32(value, slot == SIZE_MAX ? place.Key(key) : place.Slot(key, slot));
}

// An optional float member; a JSON null is a fault like any value that does not convert.
float OptionalFloat(const rt::JsonValue& entry, const char* key, const EntryPlace& place) {
  if (!entry.Has(key)) return 0;
  const rt::JsonValue& value = entry.At(key);
  float out = 0;
  if (Convertible(value) && rt::Parse::TryFloat(value.ToText(), out)) return out;
  return ConfigFloat(value, place.Key(key));
}

// Stage numbers beyond the level count wrap round onto the levels.
int LevelOfStage(const GameConfig& config, int nStage) {
  const int count = config.GetLevelCount();
  // An empty list has no level to map onto (and nothing to divide by).
  if (count <= 0) throw ConfigError("stage " + std::to_string(nStage) + ": the level list has no levels");
  return nStage > count ? ((nStage - 1) % count) + 1 : nStage;
}

// One build's report, handed to whoever asked for it once the build ends, however it ends:
// a build that fails early leaves none of the previous build's findings behind.
class ReportHandover {
 public:
  explicit ReportHandover(StageBuildReport* to) : m_to(to) {}
  ~ReportHandover() {
    if (m_to) *m_to = std::move(report);
  }
  ReportHandover(const ReportHandover&) = delete;
  ReportHandover& operator=(const ReportHandover&) = delete;

  StageBuildReport report;

 private:
  StageBuildReport* m_to;
};

// One entry of the level's blocks, as read.
struct Entry {
  size_t index = 0;
  int type = 0;
  float pitch = 0;
  float altitude = 0;
  bool Pitched() const { return std::fabs(pitch) > kThreshold; }
  /// Not stepped up or down from the piece before.
  bool Flush() const { return std::fabs(altitude) < kThreshold; }
};

// The walk along a level's entries: the running position and heading, the piece before,
// the curve run under way, and what it has counted (into the logic's own counters) and met.
class RoadWalk {
 public:
  RoadWalk(int nLevel, rt::GameObject* root, int32_t& blockCount, std::unordered_map<int32_t, int32_t>& turns,
           StageBuildReport& report)
      : m_level(nLevel), m_root(root), m_blockCount(blockCount), m_turns(turns), m_report(report) {}

  /// Lays out entry i with its barriers and triggers; false once the end piece is placed.
  bool Walk(const rt::JsonValue& json, size_t i) {
    const EntryPlace where{m_level, i};
    Entry entry = Read(json, where);
    std::string path;
    // Looked up before the slope and step are read, so that a refused template's line
    // comes before a fault of the same entry.
    rt::TemplatePtr tpl = m_roads.Get(entry.type, path);
    entry.pitch = OptionalFloat(json, "pitch", where);
    entry.altitude = OptionalFloat(json, "altitude", where);

    const rt::Quaternion rotation = Advance(entry);
    if (!tpl) {
      // An empty stretch: the road goes on L further, and a curve run stays open.
      m_report.missing.push_back({static_cast<int>(i), -1, path});
      m_previous = {};
      m_previousPitched = false;
      m_position = m_next;
      return true;
    }

    rt::GameObject& placed = Place(*tpl, entry, rotation, where);
    Bend(placed, entry);
    if (!Count(placed, entry)) return false;
    PlaceSlots(placed, json, where);
    m_previous = rt::RefOf(placed);
    m_position = m_next;
    return true;
  }

 private:
  // The slot lists of an entry: what they place from, and where the report counts it.
  struct Slots {
    const char* key;
    TemplateCache& cache;
    int StageBuildReport::*placed;
  };

  static Entry Read(const rt::JsonValue& json, const EntryPlace& where) {
    if (!json.IsObject()) throw ConfigError(where.Text() + ": not an object");
    if (!json.Has("type")) throw ConfigError(where.Text() + ": no \"type\"");
    Entry entry;
    entry.index = where.entry;
    entry.type = EntryInt(json.At("type"), where, "type");
    return entry;
  }

  // Turns the heading by the entry's turn and finds where the next piece starts (placed or
  // not); returns the rotation of the entry's own piece.
  rt::Quaternion Advance(const Entry& entry) {
    const float length = piece::Length(entry.type);
    const float turn = piece::Turn(entry.type);
    rt::Quaternion rotation = rt::Math::Yaw(m_heading);
    if (entry.Pitched()) rotation = rotation * rt::Math::Pitch(entry.pitch);
    rt::Quaternion advance = rotation;
    if (std::fabs(turn) > kThreshold) {
      advance = rotation * rt::Math::Yaw(turn);
      m_heading += turn;
    }
    m_next = m_position + advance * rt::Vector3(0, 0, length) + rt::Vector3(0, entry.altitude, 0);
    m_report.entries = static_cast<int>(entry.index) + 1;
    m_report.length += length;
    return rotation;
  }

  // The entry's road piece at the running position, raised by its altitude.
  rt::GameObject& Place(const rt::Template& tpl, const Entry& entry, const rt::Quaternion& rotation,
                        const EntryPlace& where) {
    if (!m_root) throw ConfigError(where.Text() + ": there is no object tagged \"RoadRoot\" to build under");
    const rt::Vector3 at{m_position.x, m_position.y + entry.altitude, m_position.z};
    rt::GameObject& placed = tpl.Instantiate(m_root->GetScene(), at, rotation, &m_root->GetTransform());
    placed.SetName("Road_" + std::to_string(entry.index));
    // A sloped piece reaches lower at its end than at its start.
    const float low = std::min(at.y, m_next.y);
    m_report.lowest = m_report.placed == 0 ? low : std::min(m_report.lowest, low);
    ++m_report.placed;
    return placed;
  }

  // Slopes, pitched pieces and the piece after a pitched one meet the piece before unless
  // stepped; only the template's own children hear it, before any barrier or trigger.
  void Bend(rt::GameObject& placed, const Entry& entry) {
    if ((piece::IsSlope(entry.type) || m_previousPitched || entry.Pitched()) && entry.Flush()) {
      rt::BroadcastMessage(placed, "PreparePitch");
      rt::BroadcastMessage(placed, "DoPitch", m_previous);
    }
    m_previousPitched = entry.Pitched();
  }

  // Progress and curve runs; false at the end piece, which ends the build.
  bool Count(const rt::GameObject& placed, const Entry& entry) {
    const int type = entry.type;
    if (piece::IsCurve(type)) {
      if (type != m_runType) {
        m_runKey = placed.InstanceId();
        m_turns[m_runKey] = 0;
        m_runType = type;
        m_report.curveRuns.push_back({static_cast<int>(entry.index), type, 0});
      }
      ++m_turns[m_runKey];
      ++m_blockCount;
      ++m_report.curveRuns.back().pieces;
      return true;
    }
    if (piece::IsCounted(type)) ++m_blockCount;
    if (type == piece::kEnd) {
      m_report.ended = true;
      return false;
    }
    m_runType = m_runKey = 0;
    return true;
  }

  // Barrier and trigger slots: slot j stands j units forward of the template's place.
  void PlaceSlots(rt::GameObject& placed, const rt::JsonValue& json, const EntryPlace& where) {
    for (const Slots& slots : {Slots{"barrier", m_barriers, &StageBuildReport::barriers},
                               Slots{"trigger", m_triggers, &StageBuildReport::triggers}}) {
      if (!json.Has(slots.key)) continue;
      const rt::JsonValue& list = json.At(slots.key);
      if (!list.IsList()) throw ConfigError(where.Key(slots.key) + " is not a list");
      for (size_t j = 0; j < list.Size(); ++j) {
        const int code = EntryInt(list.At(j), where, slots.key, j);
        if (code == 0) continue;
        std::string path;
        rt::TemplatePtr tpl = slots.cache.Get(code, path);
        if (!tpl) {
          m_report.missing.push_back({static_cast<int>(where.entry), static_cast<int>(j), path});
          continue;
        }
        rt::GameObject& obj = tpl->Instantiate(placed.GetScene(), &placed.GetTransform());
        obj.GetTransform().Translate({0, 0, static_cast<float>(j)}, rt::Space::Self);
        ++(m_report.*slots.placed);
      }
    }
  }

  const int m_level;
  rt::GameObject* const m_root;
  int32_t& m_blockCount;
  std::unordered_map<int32_t, int32_t>& m_turns;
  StageBuildReport& m_report;
  TemplateCache m_roads{"Level/Roads/Road_"};
  TemplateCache m_barriers{"Level/Barrier/Barrier_"};
  TemplateCache m_triggers{"Level/Trigger/Trigger_"};

  rt::Vector3 m_position{0, 0, 0};
  // Where the entry being laid out ends and the next one starts.
  rt::Vector3 m_next{0, 0, 0};
  float m_heading = 0;
  rt::Ref<rt::GameObject> m_previous;
  bool m_previousPitched = false;
  int m_runType = 0;
  int m_runKey = 0;
};
}  // namespace

void GameLogic::BuildStage(int nLevel) {
  ReportHandover handover(m_report);
  StageBuildReport& report = handover.report;
  rt::Ref<rt::GameObject> root = rt::GameObject::FindWithTag("RoadRoot");
  GameConfig& config = *GameConfig::Instance();
  nLevel = LevelOfStage(config, nLevel);
  report.level = nLevel;

  _blockCount = 0;
  _deadLine = config.GetLevelDeadLine(nLevel);
  _dictTurn.clear();
  const rt::JsonList* blocks = config.GetLevelBlockList(nLevel);
  if (!blocks) throw ConfigError("level " + std::to_string(nLevel) + ": \"blocks\" is not a list");
  PlaceTheme(config, nLevel, root.Get());

  RoadWalk walk(nLevel, root.Get(), _blockCount, _dictTurn, report);
  for (size_t i = 0; i < blocks->size(); ++i)
    if (!walk.Walk((*blocks)[i], i)) break;
}

int GameLogic::GetTurnLength(int nInstanceID) const {
  auto it = _dictTurn.find(nInstanceID);
  return it == _dictTurn.end() ? 0 : it->second;
}

}  // namespace game
