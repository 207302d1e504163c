#pragma once
// The level list ("config/level"): how many levels there are, each level's fall-death
// height and its list of road pieces. Loaded once at start-up (the window's --watch loads
// an edited list again, once it has been checked); the configuration is trusted, so a
// fault ends the query that meets it with a ConfigError (logged by the caller's error
// boundary) and nothing is substituted.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/SingletonComponent.h"
#include "rt/data/Json.h"

namespace rt {
class Assets;
}

namespace game {

/// A fault in the level list or a piece entry; the message says where.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The game's trusted data file `file` as a reader walks it: its faults are the reader's own
/// words, thrown as ConfigError.
rt::JsonSource ConfigSource(std::string file);

/// A configuration value as the game reads every value: turned into text, then parsed.
/// So 5, 5.0 and "5" give 5, while 5.5, 2^40 or true are refused. `what` names the value
/// in the error.
int32_t ConfigInt32(const rt::JsonValue& value, std::string_view what);
float ConfigFloat(const rt::JsonValue& value, std::string_view what);

class GameConfig : public SingletonComponent<GameConfig> {
  RT_COMPONENT(GameConfig)

 public:
  /// Loads "config/level"; throws when the resource is missing. Text that is not JSON, or
  /// whose root is no object, leaves the configuration unloaded (every query then fails).
  void Init();
  /// The same from text already in hand (tests, the level tool, a reload of an edited list).
  void InitFromText(std::string_view text);
  /// Reads and parses "config/level" of `assets` on a worker thread while the scene loads.
  /// The next Init takes that document when the text it reads is the same, else parses its
  /// own: what it answers and logs does not change.
  static void Prefetch(const rt::Assets& assets);
  /// Trades documents with another configuration: a check builds the level list in hand
  /// through the one the builder reads, then trades back.
  void Swap(GameConfig& other) noexcept {
    cfgLevel.swap(other.cfgLevel);
    m_levels = other.m_levels = nullptr;
  }

  /// Number of levels.
  int GetLevelCount() const;
  /// "deadline" of level nLevel; a number beyond the count reads the last level.
  float GetLevelDeadLine(int nLevel) const;
  /// "blocks" of level nLevel, or none (nullptr) for a level out of range or blocks that
  /// are not a list.
  const rt::JsonList* GetLevelBlockList(int nLevel) const;
  /// "theme" of level nLevel as text: the look its stage is dressed in; "" when the level
  /// has none (or is out of range).
  std::string GetLevelTheme(int nLevel) const;

 private:
  const rt::JsonList& Levels() const;
  rt::JsonValueReader Level(int index) const;

  /// Takes a parsed root as InitFromText does (its faults logged the same way).
  void Adopt(std::optional<rt::JsonValue> root);

  std::optional<rt::JsonValue> cfgLevel;
  // The checked "levels" list of cfgLevel, once found: the NEXT tap reads the count
  // without building the reader's messages again.
  mutable const rt::JsonList* m_levels = nullptr;
};

}  // namespace game
