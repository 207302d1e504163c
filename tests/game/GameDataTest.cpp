#include "core/GameData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "rt/core/Runtime.h"
#include "rt/data/Prefs.h"
#include "rt/data/PrefsStore.h"

namespace {
namespace fs = std::filesystem;
using game::GameData;

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// One property: its key in the store, its default, and how GameData reads and writes it.
struct Property {
  const char* key;
  int def;
  int (GameData::*get)() const;
  void (GameData::*set)(int);
};

const std::vector<Property> kProperties = {
    {"gold", 0, &GameData::Gold, &GameData::SetGold},
    {"cur_stage", 1, &GameData::CurStage, &GameData::SetCurStage},
    {"muteMusic", 0, &GameData::muteMusic, &GameData::SetMuteMusic},
    {"muteSound", 0, &GameData::muteSound, &GameData::SetMuteSound},
    {"muteShake", 0, &GameData::muteShake, &GameData::SetMuteShake},
};

// A runtime on a fresh data folder with GameData in its scene; Relaunch starts the game
// again on the same folder, as after the player closed it.
class GameDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Relaunch();
  }
  void TearDown() override {
    m_runtime.reset();
  }

  void Relaunch() {
    m_runtime.reset();
    m_runtime = std::make_unique<rt::Runtime>(rt::RuntimeOptions{.dataDir = m_dir});
    m_runtime->GetScene().CreateObject("GameData").AddComponent<GameData>();
    m_runtime->Step(1.0f / 60.0f);
  }
  GameData& Data() { return *GameData::Instance(); }
  fs::path File() const { return m_dir / rt::PrefsStore::kFileName; }
  // What a fresh launch would read from the file, without touching the running store.
  int OnDisk(const char* key, int def = -12345) const { return rt::PrefsStore(File()).GetInt(key, def); }

  testsupport::TempDir m_tmp{"gamedata"};  // outlives the runtime
  fs::path m_dir = m_tmp.Path();
  std::unique_ptr<rt::Runtime> m_runtime;
};

TEST_F(GameDataTest, FirstLaunchReadsDefaultsAndWritesNothing) {
  for (const Property& p : kProperties) EXPECT_EQ((Data().*p.get)(), p.def) << p.key;
  for (const Property& p : kProperties) EXPECT_FALSE(rt::Prefs::HasKey(p.key)) << p.key;
  EXPECT_FALSE(fs::exists(File()));
}

TEST_F(GameDataTest, EverySetterSavesAtOnceUnderItsKey) {
  // Values the game never writes itself are stored unchanged too.
  for (int value : {25, 0, -3}) {
    for (const Property& p : kProperties) {
      (Data().*p.set)(value);
      EXPECT_EQ((Data().*p.get)(), value) << p.key;
      EXPECT_EQ(OnDisk(p.key), value) << p.key << " was not saved by its setter";
    }
  }
}

TEST_F(GameDataTest, GoldSurvivesARelaunch) {
  Data().SetGold(25);
  Relaunch();
  EXPECT_EQ(Data().Gold(), 25);
  EXPECT_EQ(Data().CurStage(), 1);
}

TEST_F(GameDataTest, SettingOnePropertyLeavesTheOthers) {
  for (const Property& changed : kProperties) {
    int seed = 10;
    for (const Property& p : kProperties) (Data().*p.set)(seed++);
    (Data().*changed.set)(1);
    seed = 10;
    for (const Property& p : kProperties) {
      const int expected = &p == &changed ? 1 : seed;
      EXPECT_EQ((Data().*p.get)(), expected) << "after setting " << changed.key << ", " << p.key;
      EXPECT_EQ(OnDisk(p.key), expected) << "after setting " << changed.key << ", " << p.key << " on disk";
      ++seed;
    }
  }
}

TEST_F(GameDataTest, ReadsAreNotCachedAndLoadDataChangesNothing) {
  Data().SetGold(5);
  Data().SetMuteSound(1);
  const std::string saved = ReadBytes(File());

  // A write straight to the store, not yet saved, is what the next read sees.
  rt::Prefs::SetInt("gold", 7);
  EXPECT_EQ(Data().Gold(), 7);

  Data().LoadData();
  EXPECT_EQ(Data().Gold(), 7) << "LoadData must not reload the file over unsaved values";
  EXPECT_EQ(Data().muteSound(), 1);
  EXPECT_EQ(ReadBytes(File()), saved) << "LoadData must not save";
}

TEST_F(GameDataTest, SaveDataWritesPendingValuesOnly) {
  Data().SetCurStage(4);
  rt::Prefs::SetInt("gold", 9);  // pending, as a direct store write would leave it
  EXPECT_EQ(OnDisk("gold"), -12345);

  Data().SaveData();
  EXPECT_EQ(OnDisk("gold"), 9);
  EXPECT_EQ(OnDisk("cur_stage"), 4);
  EXPECT_FALSE(rt::PrefsStore(File()).HasKey("muteMusic")) << "SaveData writes no defaults";
  EXPECT_EQ(Data().Gold(), 9);
}

}  // namespace
