// The stage builder: walks a level's entries from the start, keeping a running position
// and heading, and places one road piece per entry with its barriers and triggers.

#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include "core/GameConfig.h"
#include "core/GameDefine.h"
#include "core/GameLogic.h"
#include "rt/data/Assets.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Message.h"
#include "rt/data/Template.h"
#include "rt/data/Text.h"

namespace game {
namespace {
// Pitches and turns of at most this many degrees are flat; altitudes from it on are steps.
constexpr float kThreshold = 0.01f;
constexpr int kEndPiece = 100;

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

// Turn in degrees of a piece type: corners by whole degrees, curves by tenths.
float TurnOf(int type) {
  const int r = type % 100;
  if (type >= 101 && type <= 199) return static_cast<float>(-r);
  if (type >= 201 && type <= 299) return static_cast<float>(r);
  if (type >= 301 && type <= 399) return static_cast<float>(-r) / 10.0f;
  if (type >= 401 && type <= 499) return static_cast<float>(r) / 10.0f;
  return 0;
}

float LengthOf(int type) {
  return type == 325 || type == 425 ? GameDefine::TURN_BLOCK_LENGTH : GameDefine::ROAD_BLOCK_LENGTH;
}

bool IsCurve(int type) { return type >= 301 && type <= 499; }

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
}  // namespace

void GameLogic::BuildStage(int nLevel) {
  // A build that fails early must not leave the previous build's findings behind.
  if (m_report) *m_report = StageBuildReport{};
  rt::Ref<rt::GameObject> root = rt::GameObject::FindWithTag("RoadRoot");
  TemplateCache roads("Level/Roads/Road_");
  TemplateCache barriers("Level/Barrier/Barrier_");
  TemplateCache triggers("Level/Trigger/Trigger_");

  GameConfig& config = *GameConfig::Instance();
  const int count = config.GetLevelCount();
  // An empty list has no level to map onto (and nothing to divide by).
  if (count <= 0) throw ConfigError("stage " + std::to_string(nLevel) + ": the level list has no levels");
  if (nLevel > count) nLevel = ((nLevel - 1) % count) + 1;
  if (m_report) m_report->level = nLevel;

  rt::Vector3 position{0, 0, 0};
  _blockCount = 0;
  _deadLine = config.GetLevelDeadLine(nLevel);
  _dictTurn.clear();

  const rt::JsonList* blocks = config.GetLevelBlockList(nLevel);
  if (!blocks) throw ConfigError("level " + std::to_string(nLevel) + ": \"blocks\" is not a list");
  PlaceTheme(config, nLevel, root.Get());
  if (blocks->empty()) return;

  float heading = 0;
  rt::Ref<rt::GameObject> previous;
  bool previousPitched = false;
  int runType = 0;
  int runKey = 0;

  for (size_t i = 0; i < blocks->size(); ++i) {
    const rt::JsonValue& entry = (*blocks)[i];
    const EntryPlace where{nLevel, i};
    if (!entry.IsObject()) throw ConfigError(where.Text() + ": not an object");
    if (!entry.Has("type")) throw ConfigError(where.Text() + ": no \"type\"");
    const int type = EntryInt(entry.At("type"), where, "type");

    std::string path;
    rt::TemplatePtr tpl = roads.Get(type, path);
    const float length = LengthOf(type);
    const float turn = TurnOf(type);
    const float pitch = OptionalFloat(entry, "pitch", where);
    const bool pitched = std::fabs(pitch) > kThreshold;

    const float headingBefore = heading;
    rt::Quaternion rotation = rt::Math::Yaw(headingBefore);
    if (pitched) rotation = rotation * rt::Math::Pitch(pitch);
    rt::Quaternion advance = rotation;
    if (std::fabs(turn) > kThreshold) {
      advance = rotation * rt::Math::Yaw(turn);
      heading += turn;
    }
    const float altitude = OptionalFloat(entry, "altitude", where);
    const rt::Vector3 next = position + advance * rt::Vector3(0, 0, length) + rt::Vector3(0, altitude, 0);
    if (m_report) {
      m_report->entries = static_cast<int>(i) + 1;
      m_report->length += length;
    }

    if (!tpl) {
      // An empty stretch: the road goes on L further, and a curve run stays open.
      if (m_report) m_report->missing.push_back({static_cast<int>(i), -1, path});
      previous = {};
      previousPitched = false;
      position = next;
      continue;
    }

    if (!root) throw ConfigError(where.Text() + ": there is no object tagged \"RoadRoot\" to build under");
    const rt::Vector3 at{position.x, position.y + altitude, position.z};
    rt::GameObject& piece = tpl->Instantiate(root->GetScene(), at, rotation, &root->GetTransform());
    piece.SetName("Road_" + std::to_string(i));
    if (m_report) {
      // A sloped piece reaches lower at its end than at its start.
      const float low = std::min(at.y, next.y);
      m_report->lowest = m_report->placed == 0 ? low : std::min(m_report->lowest, low);
      ++m_report->placed;
    }

    if ((type == 5 || type == 6 || previousPitched || pitched) && std::fabs(altitude) < kThreshold) {
      rt::BroadcastMessage(piece, "PreparePitch");
      rt::BroadcastMessage(piece, "DoPitch", previous);
    }
    previousPitched = pitched;

    if (IsCurve(type)) {
      if (type != runType) {
        runKey = piece.InstanceId();
        _dictTurn[runKey] = 0;
        runType = type;
        if (m_report) m_report->curveRuns.push_back({static_cast<int>(i), type, 0});
      }
      ++_dictTurn[runKey];
      ++_blockCount;
      if (m_report) ++m_report->curveRuns.back().pieces;
    } else {
      if (type != 0) ++_blockCount;
      if (type == kEndPiece) {
        if (m_report) m_report->ended = true;
        return;
      }
      runType = runKey = 0;
    }

    // Barrier and trigger slots: slot j stands j units forward of the template's place.
    struct Slots {
      const char* key;
      TemplateCache& cache;
      int StageBuildReport::*placed;
    };
    for (const Slots& slots : {Slots{"barrier", barriers, &StageBuildReport::barriers},
                               Slots{"trigger", triggers, &StageBuildReport::triggers}}) {
      if (!entry.Has(slots.key)) continue;
      const rt::JsonValue& list = entry.At(slots.key);
      if (!list.IsList()) throw ConfigError(where.Key(slots.key) + " is not a list");
      for (size_t j = 0; j < list.Size(); ++j) {
        const int code = EntryInt(list.At(j), where, slots.key, j);
        if (code == 0) continue;
        std::string slotPath;
        rt::TemplatePtr slotTpl = slots.cache.Get(code, slotPath);
        if (!slotTpl) {
          if (m_report) m_report->missing.push_back({static_cast<int>(i), static_cast<int>(j), slotPath});
          continue;
        }
        rt::GameObject& obj = slotTpl->Instantiate(piece.GetScene(), &piece.GetTransform());
        obj.GetTransform().Translate({0, 0, static_cast<float>(j)}, rt::Space::Self);
        if (m_report) ++(m_report->*slots.placed);
      }
    }

    previous = rt::RefOf(piece);
    position = next;
  }
}

int GameLogic::GetTurnLength(int nInstanceID) const {
  auto it = _dictTurn.find(nInstanceID);
  return it == _dictTurn.end() ? 0 : it->second;
}

}  // namespace game
