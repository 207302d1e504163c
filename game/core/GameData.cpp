/*
 * Passes the player's gold, stage and mute switches straight to the preference store. No copy is
 * held here, so a getter reads the store at each call, and every setter saves at once through
 * Write.
 */
#include "core/GameData.h"

#include "rt/core/Log.h"
#include "rt/data/Prefs.h"

namespace game {
namespace {
// These keys name the entries in saved data: after a rename, existing players would read the
// defaults.
constexpr const char* kGold = "gold";
constexpr const char* kCurStage = "cur_stage";
constexpr const char* kMuteMusic = "muteMusic";
constexpr const char* kMuteSound = "muteSound";
constexpr const char* kMuteShake = "muteShake";

void Write(const char* key, int value) {
  rt::Prefs::SetInt(key, value);
  rt::Prefs::Save();
}
}  // namespace

int GameData::Gold() const { return rt::Prefs::GetInt(kGold, 0); }
void GameData::SetGold(int value) { Write(kGold, value); }
// Defaults to 1 rather than 0, as GameConfig counts levels from 1.
int GameData::CurStage() const { return rt::Prefs::GetInt(kCurStage, 1); }
void GameData::SetCurStage(int value) { Write(kCurStage, value); }
int GameData::muteMusic() const { return rt::Prefs::GetInt(kMuteMusic, 0); }
void GameData::SetMuteMusic(int value) { Write(kMuteMusic, value); }
int GameData::muteSound() const { return rt::Prefs::GetInt(kMuteSound, 0); }
void GameData::SetMuteSound(int value) { Write(kMuteSound, value); }
int GameData::muteShake() const { return rt::Prefs::GetInt(kMuteShake, 0); }
void GameData::SetMuteShake(int value) { Write(kMuteShake, value); }
void GameData::SaveData() { rt::Prefs::Save(); }
void GameData::Flush() {
  rt::Prefs::Flush();
  rt::Log::Flush();
}

}  // namespace game
