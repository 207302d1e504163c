/*
 * Turns the text of the level list into a JSON document and answers the level queries from it in
 * place. Init gets the document from the read-ahead worker or by parsing the text itself; either
 * way Adopt keeps it only if its root is an object. Queries go through Levels, which remembers a
 * pointer into that document, so whatever replaces the document must clear the pointer too. A
 * fault in loaded text is logged, while one met by a query is thrown as ConfigError.
 */
#include "core/GameConfig.h"

#include <algorithm>
#include <filesystem>
#include <future>
#include <utility>

#include "rt/core/Log.h"
#include "rt/data/Assets.h"
#include "rt/data/Text.h"

namespace game {
namespace {
constexpr const char* kResource = "config/level";

// Drops the source and the place and throws the words alone, so each message has to name its level
// itself.
[[noreturn]] void RaiseConfig(const rt::JsonSource&, const std::string&, const std::string& what) {
  throw ConfigError(what);
}
// The level list's faults name their place in the game's words: "level 3: ...".
const rt::JsonSource kLevelList = ConfigSource(kResource);

// Text of a value for the error line; strings quoted so "" and "5" read clearly.
std::string Shown(const rt::JsonValue& value) {
  switch (value.GetKind()) {
    case rt::JsonValue::Kind::Null: return "null";
    case rt::JsonValue::Kind::Bool: return value.ToText() == "True" ? "true" : "false";
    case rt::JsonValue::Kind::String: return "\"" + value.ToText() + "\"";
    case rt::JsonValue::Kind::List: return "a list";
    case rt::JsonValue::Kind::Object: return "an object";
    default: return value.ToText();
  }
}
}  // namespace

rt::JsonSource ConfigSource(std::string file) {
  return {std::move(file), rt::JsonFault::Form::Own, rt::JsonFault::Places::Pointer, &RaiseConfig};
}

int32_t ConfigInt32(const rt::JsonValue& value, std::string_view what) {
  int32_t out = 0;
  // Lists and objects are refused before their text is parsed; every other kind is judged by its
  // text alone.
  if (value.IsList() || value.IsObject() || !rt::Parse::TryInt32(value.ToText(), out))
    rt::JsonValueReader(value, kLevelList).Fail(std::string(what) + " " + Shown(value) + " is not a 32-bit integer");
  return out;
}

float ConfigFloat(const rt::JsonValue& value, std::string_view what) {
  float out = 0;
  // For the value "abc" and the name `level 3: "deadline"` the error reads: level 3: "deadline"
  // "abc" is not a number.
  if (value.IsList() || value.IsObject() || !rt::Parse::TryFloat(value.ToText(), out))
    rt::JsonValueReader(value, kLevelList).Fail(std::string(what) + " " + Shown(value) + " is not a number");
  return out;
}

namespace {
// The level list read ahead: its text (as LoadText gives it) and the document.
struct ReadAhead {
  std::string text;
  std::optional<rt::JsonValue> root;
};
// Holds at most one read-ahead. No lock guards it, so Prefetch and Init must not run at the same
// time.
std::future<std::optional<ReadAhead>> g_readAhead;
}  // namespace

void GameConfig::Prefetch(const rt::Assets& assets) {
  if (g_readAhead.valid()) g_readAhead.wait();  // one at a time
  std::optional<std::filesystem::path> file = assets.Resolve(kResource, ".json");
  if (!file) return;
  // The worker gets its own copy of the path and does not touch `assets`, which may therefore go
  // away before it ends.
  g_readAhead = std::async(std::launch::async, [file = *file]() -> std::optional<ReadAhead> {
    std::optional<std::string> bytes = rt::Assets::ReadWholeFile(file);
    if (!bytes) return std::nullopt;
    // As LoadText gives it: without a byte-order mark.
    std::string_view text = *bytes;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // A failed parse is kept as an empty root beside its text, so Init can report the fault
    // without parsing again.
    std::optional<rt::JsonValue> root = rt::Json::Read(text);
    return ReadAhead{std::string(text), std::move(root)};
  });
}

void GameConfig::Init() {
  std::optional<std::string> text = rt::Assets::Current().LoadText(kResource);
  std::optional<ReadAhead> ahead;
  // get() waits for the worker and empties the future, so a read-ahead serves one Init only; a
  // later Init parses for itself.
  if (g_readAhead.valid()) {
    try {
      ahead = g_readAhead.get();
    } catch (...) {
      // Nothing read ahead: parsed here, as without it.
    }
  }
  if (!text) throw ConfigError(std::string("the level list \"") + kResource + "\" is missing");
  // The text decides, not the path: if the file changed after the worker read it, the stale
  // document is dropped.
  if (ahead && ahead->text == *text) {
    Adopt(std::move(ahead->root));
    return;
  }
  InitFromText(*text);
}

void GameConfig::InitFromText(std::string_view text) { Adopt(rt::Json::Read(text)); }

void GameConfig::Adopt(std::optional<rt::JsonValue> root) {
  // The old document goes before the new root is judged, so a faulty reload leaves nothing loaded.
  // The cached pointer leads into the old document and must go with it.
  cfgLevel.reset();
  m_levels = nullptr;
  const std::string list = std::string("the level list \"") + kResource + "\"";
  if (!root) {
    rt::Log::Error(kLevelList.Text("", list + " is not valid JSON"));
  } else if (!root->IsObject()) {
    rt::Log::Error(kLevelList.Text("", list + " is not a JSON object"));
  } else {
    cfgLevel = std::move(root);
  }
}

const rt::JsonList& GameConfig::Levels() const {
  // Only a list that passed the checks is remembered; a faulty one throws again at each query.
  if (m_levels) return *m_levels;
  if (!cfgLevel) throw ConfigError("the level list is not loaded");
  m_levels = &rt::JsonValueReader(*cfgLevel, kLevelList)
                  .Member("levels", "the level list has no \"levels\"")
                  .Array("\"levels\" of the level list is not a list")
                  .Value()
                  .AsList();
  return *m_levels;
}

rt::JsonValueReader GameConfig::Level(int index) const {
  const rt::JsonList& levels = Levels();
  // `index` counts from 0 but the message from 1: index 7 in a list of 7 reports "there is no
  // level 8 (the list has 7)".
  if (index < 0 || static_cast<size_t>(index) >= levels.size())
    throw ConfigError("there is no level " + std::to_string(index + 1) + " (the list has " +
                      std::to_string(levels.size()) + ")");
  const rt::JsonValueReader level(levels[static_cast<size_t>(index)], kLevelList,
                                  rt::JsonFault::Child("/levels", static_cast<size_t>(index)));
  level.Object("level " + std::to_string(index + 1) + ": not an object");
  return level;
}

int GameConfig::GetLevelCount() const { return static_cast<int>(Levels().size()); }

float GameConfig::GetLevelDeadLine(int nLevel) const {
  const int count = static_cast<int>(Levels().size());
  // With 20 levels, 25 becomes index 19, while 0 becomes -1, which Level refuses. An empty list
  // also gives -1, so it throws as well.
  const int index = nLevel >= 1 ? std::min(count, nLevel) - 1 : -1;
  const rt::JsonValueReader level = Level(index);
  const std::string where = "level " + std::to_string(index + 1);
  return ConfigFloat(level.Member("deadline", where + ": no \"deadline\"").Value(), where + ": \"deadline\"");
}

const rt::JsonList* GameConfig::GetLevelBlockList(int nLevel) const {
  const rt::JsonList& levels = Levels();
  if (nLevel < 1 || static_cast<size_t>(nLevel) > levels.size()) return nullptr;
  const rt::JsonValueReader blocks =
      Level(nLevel - 1).Member("blocks", "level " + std::to_string(nLevel) + ": no \"blocks\"");
  // Points into the loaded document, so it must not be kept across a reload.
  return blocks.IsArray() ? &blocks.Value().AsList() : nullptr;
}

std::string GameConfig::GetLevelTheme(int nLevel) const {
  const rt::JsonList& levels = Levels();
  if (nLevel < 1 || static_cast<size_t>(nLevel) > levels.size()) return {};
  std::optional<rt::JsonValueReader> theme = Level(nLevel - 1).Optional("theme");
  if (!theme) return {};
  return theme->String("level " + std::to_string(nLevel) + ": \"theme\" is not a name");
}

}  // namespace game
