/*
 * Exercises a key-value store kept in one JSON file, from plain values up to processes killed in
 * the middle of a save. Most tests set values, save, and open a second store on the same path, so
 * what is checked is what reached the disk and not what the first store remembers. Log output is
 * captured to count the reported errors. The crash tests fork children that save numbered
 * generations without pause; the parent kills each one and expects every key to belong to a single
 * generation, no older than the last. The background tests rely on Save taking a snapshot and
 * Flush waiting until it is written.
 */
#include "rt/data/PrefsStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "TempDir.h"
#include "rt/core/Log.h"

namespace {
namespace fs = std::filesystem;
using rt::LogCapture;
using rt::PrefsStore;

// Gives an empty string for a missing file as well as for an empty one, so a test that cares about
// the difference has to check that the file exists.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The stream is closed on return, so a store opened on the next line sees all the bytes.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A fresh folder per test, removed afterwards.
class PrefsStoreTest : public ::testing::Test {
 protected:
  fs::path File() const { return m_dir / PrefsStore::kFileName; }

  // Files moved aside as damaged, sorted by name.
  std::vector<fs::path> DamagedFiles() const {
    std::vector<fs::path> found;
    // With a start position of 0, rfind can match only at the beginning of the name, which makes
    // this a prefix test.
    for (const auto& entry : fs::directory_iterator(m_dir))
      if (entry.path().filename().string().rfind("prefs.json.damaged-", 0) == 0) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
  }

  testsupport::TempDir m_tmp{"prefs"};
  // Built from m_tmp, so the order of these two members matters.
  fs::path m_dir = m_tmp.Path();
};

// --- values ------------------------------------------------------------------------------

TEST_F(PrefsStoreTest, EachKindRoundTripsExactlyAcrossReopen) {
  const std::vector<std::pair<std::string, int>> ints = {
      {"gold", 12}, {"zero", 0}, {"neg", -1}, {"max", std::numeric_limits<int>::max()},
      {"min", std::numeric_limits<int>::min()}};
  const std::vector<std::pair<std::string, float>> floats = {
      {"third", 1.0f / 3.0f},
      {"tenth", 0.1f},
      {"negzero", -0.0f},
      {"tiny", std::numeric_limits<float>::denorm_min()},
      {"max", std::numeric_limits<float>::max()},
      {"lowest", std::numeric_limits<float>::lowest()},
      {"inf", std::numeric_limits<float>::infinity()},
      {"-inf", -std::numeric_limits<float>::infinity()},
      {"nan", std::numeric_limits<float>::quiet_NaN()}};
  // The length 15 given for "controls" counts the NUL byte; without it the string would end after
  // "nul". The last two entries put the odd text in the key instead of the value.
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"empty", ""},
      {"ShopSave", R"({"items":[{"id":1,"owned":true}],"note":"a \"quoted\" \\ path"})"},
      {"utf8", "3 \xC3\x97 gold, \xE6\x97\xA5\xE6\x9C\xAC, \xF0\x9F\x8F\x83"},
      {"controls", std::string("nul\0inside\n\ttab", 15)},
      {"", "empty key"},
      {"k\xC3\xA9y with spaces.and\"quotes\"", "odd key"}};

  {
    PrefsStore store(File());
    // The prefixes keep the three lists apart. "max" is both an int and a float here, and as a key
    // has only one kind at a time, the later set would otherwise replace the earlier one.
    for (const auto& [k, v] : ints) store.SetInt("i." + k, v);
    for (const auto& [k, v] : floats) store.SetFloat("f." + k, v);
    for (const auto& [k, v] : strings) store.SetString("s." + k, v);
    ASSERT_TRUE(store.Save());
  }
  // Capture starts before the store is opened, because loading happens in the constructor and its
  // errors would be missed later.
  LogCapture log;
  PrefsStore store(File());
  EXPECT_EQ(log.ErrorCount(), 0);
  for (const auto& [k, v] : ints) EXPECT_EQ(store.GetInt("i." + k, 7), v) << k;
  for (const auto& [k, v] : floats) {
    const float got = store.GetFloat("f." + k, 7.0f);
    // NaN is unequal to itself, so it gets its own check. The others are compared by bits, because
    // -0.0f == 0.0f would hide a lost sign.
    if (std::isnan(v))
      EXPECT_TRUE(std::isnan(got)) << k;
    else
      EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(v)) << k << " read " << got;
  }
  for (const auto& [k, v] : strings) EXPECT_EQ(store.GetString("s." + k, "def"), v) << k;
}

TEST_F(PrefsStoreTest, SettingAnotherKindReplacesTheKey) {
  {
    PrefsStore store(File());
    store.SetInt("k", 1);
    store.SetFloat("k", 2.5f);
    store.SetString("k", "three");
    // The key now holds text, so asking for an int or a float gives the caller's default, not the
    // value set earlier and not a conversion.
    EXPECT_EQ(store.GetInt("k", -1), -1);
    EXPECT_EQ(store.GetFloat("k", -1.0f), -1.0f);
    EXPECT_EQ(store.GetString("k", "def"), "three");
    store.SetInt("n", 4);
    EXPECT_EQ(store.GetFloat("n", 9.0f), 9.0f) << "an int is not read as a float";
    EXPECT_EQ(store.GetString("n", "def"), "def");
    ASSERT_TRUE(store.Save());
  }
  auto root = nlohmann::json::parse(ReadBytes(File()));
  // A kind without keys is still written, as an empty object. "k" stands under "string" alone,
  // since a key left under two kinds would make the file count as damaged.
  EXPECT_EQ(root, nlohmann::json::parse(R"({"int":{"n":4},"float":{},"string":{"k":"three"}})"));
  PrefsStore store(File());
  EXPECT_EQ(store.GetString("k", "def"), "three");
  EXPECT_EQ(store.GetInt("k", -1), -1);
}

TEST_F(PrefsStoreTest, DefaultsAreNotWrittenAndWritesShowBeforeSave) {
  {
    PrefsStore store(File());
    EXPECT_EQ(store.GetInt("gold", 5), 5);
    EXPECT_EQ(store.GetString("ShopSave", "{}"), "{}");
    // Reading with a default must not create the key, or the default would be frozen into the file
    // at the next save.
    EXPECT_FALSE(store.HasKey("gold"));
    store.SetInt("cur_stage", 3);
    EXPECT_EQ(store.GetInt("cur_stage", 1), 3) << "unsaved write is visible";
    EXPECT_TRUE(store.HasKey("cur_stage"));
    ASSERT_TRUE(store.Save());
    store.SetInt("cur_stage", 4);  // never saved
  }
  PrefsStore store(File());
  EXPECT_FALSE(store.HasKey("gold"));
  EXPECT_FALSE(store.HasKey("ShopSave"));
  // The first store closed with 4 in memory. Without a background writer, closing does not save,
  // so the file still holds 3.
  EXPECT_EQ(store.GetInt("cur_stage", 1), 3);
}

TEST_F(PrefsStoreTest, DeletionsLastOnceSaved) {
  {
    PrefsStore store(File());
    store.SetInt("a", 1);
    store.SetFloat("b", 2.0f);
    store.SetString("c", "3");
    ASSERT_TRUE(store.Save());
    // "b" is already in the file at this point, so the second save has to take it out rather than
    // just add to what is there.
    store.DeleteKey("b");
    EXPECT_FALSE(store.HasKey("b"));
    ASSERT_TRUE(store.Save());
  }
  {
    PrefsStore store(File());
    EXPECT_TRUE(store.HasKey("a"));
    EXPECT_FALSE(store.HasKey("b"));
    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("a"));
    ASSERT_TRUE(store.Save());
  }
  PrefsStore store(File());
  EXPECT_FALSE(store.HasKey("a"));
  EXPECT_FALSE(store.HasKey("c"));
}

TEST_F(PrefsStoreTest, ReadsTheDocumentedFormat) {
  // As a maintainer might write it by hand: kinds may be missing, whole numbers are fine as floats.
  WriteBytes(File(), R"({"int":{"gold":12},"float":{"speed":3,"top":"inf","half":0.5}})");
  LogCapture log;
  PrefsStore store(File());
  EXPECT_EQ(log.ErrorCount(), 0);
  EXPECT_EQ(store.GetInt("gold", 0), 12);
  EXPECT_EQ(store.GetFloat("speed", 0.0f), 3.0f);
  // JSON has no number for infinity, so the format spells it as the text "inf" under "float".
  // Other text there, such as "fast", makes the file damaged.
  EXPECT_EQ(store.GetFloat("top", 0.0f), std::numeric_limits<float>::infinity());
  EXPECT_EQ(store.GetFloat("half", 0.0f), 0.5f);
}

TEST_F(PrefsStoreTest, FolderIsCreatedOnFirstSave) {
  const fs::path file = m_dir / "not" / "yet" / PrefsStore::kFileName;
  PrefsStore store(file);
  EXPECT_EQ(store.File(), file);
  EXPECT_FALSE(fs::exists(file.parent_path())) << "opening creates nothing";
  store.SetInt("gold", 1);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(PrefsStore(file).GetInt("gold", 0), 1);
}

TEST_F(PrefsStoreTest, SavingAnUnchangedStoreGivesTheSameBytes) {
  // Text that is not UTF-8 is written another way than the rest; a file must not change
  // just for being opened and saved again, nor differ between the two ways.
  {
    PrefsStore store(File());
    for (float f : {100000.0f, 1e-5f, 0.1f, -0.0f, 3.0f, 1e20f, std::numeric_limits<float>::denorm_min(),
                    std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity()})
      store.SetFloat("f" + std::to_string(std::bit_cast<std::uint32_t>(f)), f);
    store.SetInt("gold", -12);
    store.SetString("quote", "\"\\/\b\f\n\r\t\x01\x1f\x7f \xC3\x97");
    // 0xFF never occurs in UTF-8 and a final 0xC3 is a sequence cut short, so this one value sends
    // the first save down the other way of writing.
    store.SetString("bad", "a\xff\xC3");
    ASSERT_TRUE(store.Save());
  }
  const std::string first = ReadBytes(File());
  {
    // Loading gives "bad" back with replacement characters, which are valid UTF-8. This save
    // therefore takes the ordinary way, and equal bytes show that both ways format numbers and
    // escapes alike.
    PrefsStore store(File());
    ASSERT_TRUE(store.Save());
  }
  EXPECT_EQ(ReadBytes(File()), first);
}

// --- damaged files -----------------------------------------------------------------------

struct DamagedCase {
  const char* name;
  std::string bytes;
};

// Takes its folder and helpers from the fixture above and adds a parameter, so each damaged file
// runs as a test of its own in a fresh folder.
class PrefsStoreDamagedTest : public PrefsStoreTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(PrefsStoreDamagedTest, IsMovedAsideWithItsBytesAndTheStoreStartsEmpty) {
  const std::string bytes = GetParam().bytes;
  WriteBytes(File(), bytes);

  LogCapture log;
  PrefsStore store(File());
  // Nothing is salvaged from a damaged file. The "Truncated" case has a complete "gold":12 before
  // the cut, and even then the key must be missing.
  EXPECT_FALSE(store.HasKey("gold"));

  const auto damaged = DamagedFiles();
  ASSERT_EQ(damaged.size(), 1u);
  EXPECT_EQ(ReadBytes(damaged[0]), bytes);
  EXPECT_FALSE(fs::exists(File()));
  // One line in all, naming both the original path and the new one, so that a user can find the
  // old data.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_TRUE(log.Contains(File().string()));
  EXPECT_TRUE(log.Contains(damaged[0].string()));

  // The next save writes a fresh file and leaves the moved one alone.
  store.SetInt("gold", 3);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadBytes(damaged[0]), bytes);
  EXPECT_EQ(PrefsStore(File()).GetInt("gold", 0), 3);
}

// Several of these are valid JSON and fail only on the rules of the format. 4294967296 is 2^32,
// which would become 0 if cut down to 32 bits, and 1e39 is above the largest float, about 3.4e38.
// "KeyUnderTwoKinds" is refused because there is no telling which value counts.
INSTANTIATE_TEST_SUITE_P(
    Prefs, PrefsStoreDamagedTest,
    ::testing::Values(DamagedCase{"NotJson", "gold=12\n"},
                      DamagedCase{"EmptyFile", ""},
                      DamagedCase{"Truncated", R"({"int":{"gold":12},"string":{"ShopSave":"{\"it)"},
                      DamagedCase{"InvalidUtf8", "{\"string\":{\"a\":\"\xff\xfe\"}}"},
                      DamagedCase{"TopLevelArray", R"([{"int":{"gold":12}}])"},
                      DamagedCase{"KindNotAnObject", R"({"int":[12]})"},
                      DamagedCase{"UnknownKind", R"({"int":{},"bool":{"music":true}})"},
                      DamagedCase{"IntHoldsText", R"({"int":{"gold":"12"}})"},
                      DamagedCase{"IntHoldsFraction", R"({"int":{"gold":1.5}})"},
                      DamagedCase{"IntOutOfRange", R"({"int":{"gold":4294967296}})"},
                      DamagedCase{"FloatOutOfRange", R"({"float":{"speed":1e39}})"},
                      DamagedCase{"FloatHoldsText", R"({"float":{"speed":"fast"}})"},
                      DamagedCase{"StringHoldsNumber", R"({"string":{"ShopSave":12}})"},
                      DamagedCase{"KeyUnderTwoKinds", R"({"int":{"gold":1},"string":{"gold":"1"}})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsStoreTest, UnreadableFileIsMovedAside) {
  // A folder where the file should be: opens, but cannot be read as a file.
  fs::create_directory(File());
  WriteBytes(File() / "inside", "kept");
  LogCapture log;
  PrefsStore store(File());
  const auto damaged = DamagedFiles();
  ASSERT_EQ(damaged.size(), 1u);
  // The folder is moved as a whole, contents included, which frees the path for the save below.
  EXPECT_EQ(ReadBytes(damaged[0] / "inside"), "kept");
  EXPECT_EQ(log.ErrorCount(), 1);
  store.SetInt("gold", 1);
  EXPECT_TRUE(store.Save());
}

TEST_F(PrefsStoreTest, MovedAsideFilesNeverOverwriteEachOther) {
  // Take the names of this second and the next, so the store has to pick a suffixed one.
  std::vector<fs::path> decoys;
  // The stamp has a resolution of one second and the clock may tick before the store is opened,
  // hence a decoy for the next second too.
  const std::time_t now = std::time(nullptr);
  for (std::time_t t : {now, now + 1}) {
    std::tm utc{};
    gmtime_r(&t, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &utc);
    decoys.push_back(m_dir / (std::string("prefs.json.damaged-") + stamp));
    WriteBytes(decoys.back(), "decoy");
  }

  LogCapture log;
  // Opening alone moves the file aside, so each of the two stores below is closed again at once
  // without a save.
  WriteBytes(File(), "first damaged");
  { PrefsStore store(File()); }
  WriteBytes(File(), "second damaged");
  { PrefsStore store(File()); }

  std::vector<std::string> contents;
  for (const auto& file : DamagedFiles()) contents.push_back(ReadBytes(file));
  std::sort(contents.begin(), contents.end());
  // Compared by content, since the suffix the store picks is its own affair. Four entries mean
  // that neither damaged file replaced a decoy or the other one.
  EXPECT_EQ(contents, (std::vector<std::string>{"decoy", "decoy", "first damaged", "second damaged"}));
  for (const auto& decoy : decoys) EXPECT_EQ(ReadBytes(decoy), "decoy");
}

// --- save failures -----------------------------------------------------------------------

TEST_F(PrefsStoreTest, UnwritableFolderIsReportedOnceUntilASaveSucceeds) {
  // A regular file where a folder should be: no folder can be made below it, root or not.
  const fs::path blocker = m_dir / "blocker";
  WriteBytes(blocker, "not a folder");
  const fs::path file = blocker / "data" / PrefsStore::kFileName;

  LogCapture log;
  PrefsStore store(file);
  store.SetInt("gold", 1);
  // All four saves return false but only the first is logged, so a game that saves often does not
  // fill the log.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(store.Save());
  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_TRUE(log.Contains(file.string()));
  EXPECT_EQ(store.GetInt("gold", 0), 1) << "the game keeps its values";

  // With the file gone, the save can create the missing folders itself. Its success also arms the
  // error report again.
  fs::remove(blocker);
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(log.ErrorCount(), 1);

  // The save has made a folder tree at this path by now, so a plain remove would fail on it.
  fs::remove_all(blocker);
  WriteBytes(blocker, "not a folder again");
  EXPECT_FALSE(store.Save());
  EXPECT_FALSE(store.Save());
  EXPECT_EQ(log.ErrorCount(), 2);
}

// --- crash safety ------------------------------------------------------------------------

// Every key the crash test writes; each holds the generation in its own way.
constexpr int kKeysPerKind = 3;

std::string GenerationText(int g, int k) {
  // A few kilobytes of JSON text, so a save spans many writes' worth of bytes.
  return R"({"gen":)" + std::to_string(g) + R"(,"key":)" + std::to_string(k) + R"(,"pad":")" +
         std::string(1500, 'x') + "\xC3\x97\"}";
}

// Generation 7 gives int0 to int2 the values 70, 71, 72, the floats 7, 7.25, 7.5 and each string
// its own text. Any one key is thus enough to tell which generation it came from.
void WriteGeneration(PrefsStore& store, int g) {
  store.SetInt("gen", g);
  for (int k = 0; k < kKeysPerKind; ++k) {
    const std::string n = std::to_string(k);
    store.SetInt("int" + n, g * 10 + k);
    store.SetFloat("float" + n, static_cast<float>(g) + 0.25f * static_cast<float>(k));
    store.SetString("string" + n, GenerationText(g, k));
  }
}

// The generation every key holds, or nothing when they disagree or some are missing.
std::optional<int> OneGeneration(const PrefsStore& store) {
  // Generations start at 0, so -1 can only mean that the key is missing. The defaults below work
  // the same way: no generation writes a negative number or an empty text.
  const int g = store.GetInt("gen", -1);
  if (g < 0) return std::nullopt;
  for (int k = 0; k < kKeysPerKind; ++k) {
    const std::string n = std::to_string(k);
    if (store.GetInt("int" + n, -1) != g * 10 + k) return std::nullopt;
    if (store.GetFloat("float" + n, -1.0f) != static_cast<float>(g) + 0.25f * static_cast<float>(k))
      return std::nullopt;
    if (store.GetString("string" + n, "") != GenerationText(g, k)) return std::nullopt;
  }
  return g;
}

// Kills the child after `delay`, reaps it, reopens the file and reads its generation:
// nothing when any of that went wrong (the failure is recorded).
void KillAndReadGeneration(pid_t child, std::chrono::microseconds delay, const fs::path& file, int round,
                           std::optional<int>& generation) {
  std::this_thread::sleep_for(delay);
  ::kill(child, SIGKILL);
  int status = 0;
  // The child must be reaped before the file is opened; until then it could still be running and
  // saving. The ASSERT macros return without a value, which is why the result goes out through a
  // parameter.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "round " << round << ": child ended by itself, exit code "
      << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

  LogCapture log;
  PrefsStore store(file);
  // The streamed text is evaluated only when the check fails, so front() is called only when there
  // is a line to show.
  ASSERT_EQ(log.ErrorCount(), 0) << "round " << round << ": " << log.Lines().front();
  generation = OneGeneration(store);
  ASSERT_TRUE(generation.has_value()) << "round " << round << ": keys hold a mix of generations";
}

// Saves generation after generation until killed; exits non-zero on any failure.
[[noreturn]] void SaveForever(const fs::path& file) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  rt::Log::SetSink(nullptr);
  // The child is a fork of the test program, so it must not return or let an exception out, or it
  // would carry on with the remaining tests. It leaves through _exit, which skips exit handlers
  // and inherited output buffers. The codes tell the cases apart: 2 a failed save, 3 no generation
  // in the file, 4 an exception, 5 not killed within 30 seconds.
  try {
    PrefsStore store(file);
    int g = store.GetInt("gen", -1);
    if (g < 0) ::_exit(3);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      // Counting goes on from the generation the previous child left, so the number in the file
      // can only grow from round to round.
      WriteGeneration(store, ++g);
      if (!store.Save()) ::_exit(2);
    }
    ::_exit(5);
  } catch (...) {
    ::_exit(4);
  }
}

TEST_F(PrefsStoreTest, KilledWhileSavingLeavesOneWholeGeneration) {
  constexpr int kKills = 300;
  {
    // The store is closed at the end of this block, before the first fork. The children need a
    // generation to start from and exit with 3 if there is none.
    PrefsStore seed(File());
    WriteGeneration(seed, 0);
    ASSERT_TRUE(seed.Save());
  }
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Delays from 0 to 15 ms spread the kills over startup, loading and many points within a save.
  std::uniform_int_distribution<int> delayUs(0, 15000);

  int last = 0;
  int advanced = 0;
  for (int round = 0; round < kKills; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) SaveForever(File());

    std::optional<int> g;
    KillAndReadGeneration(child, std::chrono::microseconds(delayUs(random)), File(), round, g);
    // A failed ASSERT in the helper returns only from the helper. Without this check the loop
    // would go on and read an empty optional.
    if (HasFatalFailure()) return;
    // Equal is fine: the child may have been killed before its first save was complete.
    ASSERT_GE(*g, last) << "round " << round << ": generation went backwards";
    if (*g > last) ++advanced;
    last = *g;
  }
  EXPECT_TRUE(DamagedFiles().empty());
  // Guards against a test that passes for nothing. If the children died before saving, the checks
  // above would hold trivially, so more than 30 of the 300 rounds must have moved on.
  EXPECT_GT(advanced, kKills / 10) << "children rarely got a save done; the test proves little";
  RecordProperty("generations", last);
}

// --- background writer -------------------------------------------------------------------

// The file as a fresh launch reads it, without going through any live store.
nlohmann::json OnDisk(const fs::path& file) { return nlohmann::json::parse(ReadBytes(file)); }

TEST_F(PrefsStoreTest, BackgroundSavesCoalesceAndEachReachesTheFile) {
  PrefsStore store(File());
  store.UseBackgroundWriter();
  ASSERT_TRUE(store.WritesInBackground());
  store.SetString("ShopSave", R"({"tab_0":0})");
  for (int gold = 1; gold <= 1000; ++gold) {
    store.SetInt("gold", gold);
    ASSERT_TRUE(store.Save());
  }
  store.SetInt("unsaved", 1);  // set after the last Save: not the writer's to write
  // Flush waits for the snapshot of the last Save and takes none of its own, so "unsaved" stays
  // out of the file.
  ASSERT_TRUE(store.Flush());
  const auto root = OnDisk(File());
  EXPECT_EQ(root["int"]["gold"], 1000) << "flush returned before the last save was in the file";
  EXPECT_FALSE(root["int"].contains("unsaved"));
  EXPECT_GE(store.FilesWritten(), 1u);
  // A save that arrives while the writer is busy replaces the one waiting, so intermediate values
  // of gold may never reach the disk; only the last one has to.
  EXPECT_LE(store.FilesWritten(), 5u) << "a thousand saves in a row should share a few files";

  // Without a flush the writer still gets there by itself, soon after the save.
  store.SetInt("gold", -1);
  ASSERT_TRUE(store.Save());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Each poll parses the file while the writer may be replacing it. A half-written file would make
  // the parser throw and fail the test.
  while (OnDisk(File())["int"]["gold"] != -1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(OnDisk(File())["int"]["gold"], -1) << "a save was held back with no flush";
}

// Each step changes the store, saves and flushes; the file must then hold exactly the
// store's values, whether the snapshot could reuse the last one's keys or not.
TEST_F(PrefsStoreTest, BackgroundSnapshotIsTheStoreAtItsSave) {
  struct Step {
    const char* what;
    std::function<void(PrefsStore&)> change;
  };
  const std::string longText(3000, 'y');
  // One store lives through all the steps, so each starts from the keys the one before left. "same
  // count, other key" goes from gold and cur_stage to gold and muteMusic: two keys each time, so
  // comparing counts would not reveal the change.
  const std::vector<Step> steps = {
      {"first keys", [&](PrefsStore& s) { s.SetInt("gold", 1); s.SetString("ShopSave", longText); }},
      {"values change, keys stay", [](PrefsStore& s) { s.SetInt("gold", 2); s.SetString("ShopSave", "short"); }},
      {"a string grows back", [&](PrefsStore& s) { s.SetString("ShopSave", longText + "z"); }},
      {"a key changes kind", [](PrefsStore& s) { s.SetFloat("gold", 2.5f); }},
      {"a key is added", [](PrefsStore& s) { s.SetInt("cur_stage", 3); }},
      {"a key is removed", [](PrefsStore& s) { s.DeleteKey("ShopSave"); }},
      {"same count, other key", [](PrefsStore& s) { s.DeleteKey("cur_stage"); s.SetInt("muteMusic", 1); }},
      {"text that is not UTF-8", [](PrefsStore& s) { s.SetString("bad", "a\xff" "b"); }},
      {"everything removed", [](PrefsStore& s) { s.DeleteAll(); }},
  };
  PrefsStore store(File());
  store.UseBackgroundWriter();
  for (const Step& step : steps) {
    step.change(store);
    ASSERT_TRUE(store.Save()) << step.what;
    store.SetInt("after", 1);  // changed after the save: must not be in its snapshot
    store.DeleteKey("after");
    ASSERT_TRUE(store.Flush()) << step.what;
    PrefsStore reopened(File());
    for (const char* key : {"gold", "ShopSave", "cur_stage", "muteMusic", "bad", "after"}) {
      // Checked apart from the values, because a key missing on one side could otherwise hide
      // behind a default that equals the stored value.
      EXPECT_EQ(reopened.HasKey(key), store.HasKey(key)) << step.what << ": " << key;
      EXPECT_EQ(reopened.GetInt(key, -7), store.GetInt(key, -7)) << step.what << ": " << key;
      EXPECT_EQ(reopened.GetFloat(key, -7), store.GetFloat(key, -7)) << step.what << ": " << key;
      const std::string text = store.GetString(key, "none");
      // The byte 0xFF comes back from the file as U+FFFD, the bytes EF BF BD, while the live store
      // keeps it as set. The literals are split because "\xffb" would be read as one hex escape.
      EXPECT_EQ(reopened.GetString(key, "none"), text == "a\xff" "b" ? "a\xEF\xBF\xBD" "b" : text)
          << step.what << ": " << key;
    }
  }
}

TEST_F(PrefsStoreTest, KeysAddedAndRemovedInAnyOrderKeepTheStoreAndItsFileInStep) {
  // Far more keys than a store has room for at open, added, removed and changed in kind in
  // a shuffled order, each save's file compared with the layout of the same values dumped
  // by nlohmann.
  using Model = std::map<std::string, std::variant<int, float, std::string>>;
  // The variant allows one kind per key, just as the store does. nlohmann's objects sort their
  // keys, so the store must write them in that order as well for the bytes to match.
  auto expectedFile = [](const Model& model) {
    nlohmann::json root = {{"int", nlohmann::json::object()}, {"float", nlohmann::json::object()},
                           {"string", nlohmann::json::object()}};
    for (const auto& [key, value] : model) {
      if (const int* i = std::get_if<int>(&value)) root["int"][key] = *i;
      else if (const float* f = std::get_if<float>(&value)) root["float"][key] = static_cast<double>(*f);
      else root["string"][key] = std::get<std::string>(value);
    }
    return root.dump(1, '\t') + "\n";
  };
  std::vector<std::string> keys;
  // Gives 90 different keys: 13 long ones, where i is a multiple of 7, and 77 short ones. 37 and
  // 101 share no factor, so i * 37 % 101 does not repeat for i below 101; i = 1, 2, 3 give k37,
  // k74, k10.
  for (int i = 0; i < 90; ++i)
    keys.push_back(i % 7 == 0 ? "a key longer than any room made in advance, number " + std::to_string(i)
                              : "k" + std::to_string(i * 37 % 101));
  // A fixed seed, with the raw output reduced by %, gives the same steps on every run, so a
  // failing step number can be reproduced.
  std::mt19937 random(7);
  Model model;
  PrefsStore store(File());
  store.UseBackgroundWriter();
  for (int step = 0; step < 600; ++step) {
    const std::string& key = keys[random() % keys.size()];
    switch (random() % 5) {
      case 0: store.SetInt(key, step); model[key] = step; break;
      case 1: store.SetFloat(key, step + 0.5f); model[key] = step + 0.5f; break;
      case 2: {
        // About one text in three has 100 to 149 characters, the rest 0 to 11, so values grow,
        // shrink and become empty under the same key.
        const std::string text(random() % 3 == 0 ? 100 + step % 50 : step % 12, static_cast<char>('a' + step % 26));
        store.SetString(key, text);
        model[key] = text;
        break;
      }
      default: store.DeleteKey(key); model.erase(key); break;
    }
    // Emptying the store two thirds of the way through makes the last 200 steps fill it again
    // after it has been large.
    if (step == 400) {
      store.DeleteAll();
      model.clear();
    }
    ASSERT_TRUE(store.Save());
    // Compares the file after steps 24, 49 and so on up to 599. The saves in between are not
    // waited for, so the writer may merge them.
    if (step % 25 != 24) continue;
    ASSERT_TRUE(store.Flush());
    ASSERT_EQ(ReadBytes(File()), expectedFile(model)) << "after step " << step;
  }
  for (const std::string& key : keys) {
    const auto it = model.find(key);
    ASSERT_EQ(store.HasKey(key), it != model.end()) << key;
    if (it == model.end()) continue;
    if (const int* i = std::get_if<int>(&it->second)) EXPECT_EQ(store.GetInt(key, -1), *i) << key;
    if (const float* f = std::get_if<float>(&it->second)) EXPECT_EQ(store.GetFloat(key, -1), *f) << key;
    if (const std::string* t = std::get_if<std::string>(&it->second)) EXPECT_EQ(store.GetString(key, "-"), *t) << key;
  }
}

TEST_F(PrefsStoreTest, ClosingAStoreWritesWhatItsWriterHasPending) {
  {
    PrefsStore store(File());
    store.UseBackgroundWriter();
    store.SetInt("gold", 41);
    store.Save();
    store.SetInt("gold", 42);
    store.Save();
  }
  EXPECT_EQ(PrefsStore(File()).GetInt("gold", 0), 42);

  // A write that fails as the store closes is still reported, once, by the closing thread.
  const fs::path blocker = m_dir / "blocker";
  WriteBytes(blocker, "not a folder");
  LogCapture log;
  {
    PrefsStore store(blocker / PrefsStore::kFileName);
    store.UseBackgroundWriter();
    store.SetInt("gold", 1);
    // The result is ignored because it depends on timing: the writer may or may not have failed by
    // the time of the second call.
    store.Save();
    store.Save();
    EXPECT_EQ(log.ErrorCount(), 0) << "the writer thread must not log";
  }
  // The store has to be closed first, since its destructor waits for the writer and logs the
  // failure. The capture is declared outside the block so that it is still listening.
  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_TRUE(log.Contains("prefs: cannot save " + (blocker / PrefsStore::kFileName).string()));
}

TEST_F(PrefsStoreTest, BackgroundFailuresAreReportedAtFlushOnceUntilAWriteSucceeds) {
  const fs::path blocker = m_dir / "blocker";
  WriteBytes(blocker, "not a folder");
  const fs::path file = blocker / "data" / PrefsStore::kFileName;

  LogCapture log;
  PrefsStore store(file);
  store.UseBackgroundWriter();
  store.SetInt("gold", 1);
  for (int i = 0; i < 4; ++i) store.Save();
  // Flush is where the calling thread learns of the writer's failure and logs it. The calls that
  // follow still return false but add no second line.
  EXPECT_FALSE(store.Flush());
  EXPECT_FALSE(store.Save()) << "a save after a failed write says so";
  EXPECT_FALSE(store.Flush());
  ASSERT_EQ(log.ErrorCount(), 1);
  // The same line as a save on the calling thread gives.
  EXPECT_EQ(log.Lines()[0].rfind("error: prefs: cannot save " + file.string() + ": cannot create folder ", 0), 0u)
      << log.Lines()[0];
  EXPECT_TRUE(log.Contains("(further failures are not reported until a save succeeds)"));
  EXPECT_EQ(store.GetInt("gold", 0), 1) << "the game keeps its values";

  fs::remove(blocker);
  // This save may still answer for the earlier failure, so its result is not checked; the flush
  // below tells whether the write worked.
  store.Save();
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(PrefsStore(file).GetInt("gold", 0), 1);

  fs::remove_all(blocker);
  WriteBytes(blocker, "not a folder again");
  store.Save();
  EXPECT_FALSE(store.Flush());
  store.Save();
  EXPECT_FALSE(store.Flush());
  EXPECT_EQ(log.ErrorCount(), 2);
}

// Saves generation after generation through the writer, flushing now and then and
// publishing each generation a flush returned for; exits non-zero on any failure.
[[noreturn]] void SaveInBackgroundForever(const fs::path& file, std::atomic<int>* flushed) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  rt::Log::SetSink(nullptr);
  try {
    PrefsStore store(file);
    store.UseBackgroundWriter();
    int g = store.GetInt("gen", -1);
    if (g < 0) ::_exit(3);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      WriteGeneration(store, ++g);
      if (!store.Save()) ::_exit(2);
      if (g % 64 == 0) {
        if (!store.Flush()) ::_exit(2);
        // Published only after Flush has returned. The other way round, a kill between the two
        // would leave a promise for a generation that never reached the file.
        flushed->store(g);
      }
    }
    ::_exit(5);
  } catch (...) {
    ::_exit(4);
  }
}

TEST_F(PrefsStoreTest, KilledWhileWritingInBackgroundLosesNothingFlushed) {
  constexpr int kKills = 200;
  {
    PrefsStore seed(File());
    WriteGeneration(seed, 0);
    ASSERT_TRUE(seed.Save());
  }
  // Ordinary memory is copied on fork, so the parent would never see what the child stores. A
  // shared mapping is seen by both and outlives the killed child.
  void* shared = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* flushed = new (shared) std::atomic<int>(-1);
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Longer than in the test above, because a child has to reach a multiple of 64 and finish a
  // flush for the round to count.
  std::uniform_int_distribution<int> delayUs(0, 40000);

  int last = 0;
  int advanced = 0;
  int flushedRounds = 0;
  for (int round = 0; round < kKills; ++round) {
    // Reset before each fork, so that a value from an earlier round is not taken for a flush by
    // this child.
    flushed->store(-1);
    // No store is open in the parent here. Fork copies only the calling thread, so a writer
    // running in the parent would be missing from the child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) SaveInBackgroundForever(File(), flushed);

    std::optional<int> g;
    KillAndReadGeneration(child, std::chrono::microseconds(delayUs(random)), File(), round, g);
    if (HasFatalFailure()) return;
    ASSERT_GE(*g, last) << "round " << round << ": generation went backwards";
    // Read after the helper has reaped the child, so the number can no longer change. The file may
    // be newer than this, as later saves can be written without a flush, but not older.
    const int promised = flushed->load();
    ASSERT_GE(*g, promised) << "round " << round << ": older than the last flush that returned";
    if (promised >= 0) ++flushedRounds;
    if (*g > last) ++advanced;
    last = *g;
  }
  ::munmap(shared, sizeof(std::atomic<int>));
  EXPECT_TRUE(DamagedFiles().empty());
  EXPECT_GT(advanced, kKills / 10) << "children rarely got a write done; the test proves little";
  // Rounds without a completed flush check no promise, so more than 20 of the 200 must have had
  // one.
  EXPECT_GT(flushedRounds, kKills / 10) << "children rarely got a flush done; the test proves little";
  RecordProperty("generations", last);
}

// --- data folder -------------------------------------------------------------------------

struct DataDirCase {
  const char* name;
  const char* xdg;   // null: unset
  const char* home;  // null: unset
  const char* expected;
};

class PrefsStoreDataDirTest : public ::testing::TestWithParam<DataDirCase> {
 protected:
  void SetUp() override {
    // The values are copied into strings, because the pointers from getenv may stop being valid
    // once the variables are changed.
    for (const char* var : {"XDG_DATA_HOME", "HOME"})
      if (const char* v = std::getenv(var)) m_saved.emplace_back(var, v);
  }
  // Both variables are cleared before the saved ones are put back, so one that was unset at the
  // start ends up unset again and later tests see the original environment.
  void TearDown() override {
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    for (const auto& [var, v] : m_saved) ::setenv(var.c_str(), v.c_str(), 1);
  }
  // Null and "" are different cases: null removes the variable, while "" leaves it set but empty.
  static void Put(const char* var, const char* value) {
    if (value)
      ::setenv(var, value, 1);
    else
      ::unsetenv(var);
  }

 private:
  std::vector<std::pair<std::string, std::string>> m_saved;
};

TEST_P(PrefsStoreDataDirTest, FollowsTheEnvironment) {
  Put("XDG_DATA_HOME", GetParam().xdg);
  Put("HOME", GetParam().home);
  EXPECT_EQ(PrefsStore::DefaultDataDir(), fs::path(GetParam().expected));
}

// An empty or relative XDG_DATA_HOME is passed over in favour of HOME. With neither variable set,
// the result is a folder relative to the working directory, under a name of its own.
INSTANTIATE_TEST_SUITE_P(
    Prefs, PrefsStoreDataDirTest,
    ::testing::Values(DataDirCase{"Xdg", "/x/data", "/home/u", "/x/data/splitstride"},
                      DataDirCase{"HomeWhenXdgUnset", nullptr, "/home/u", "/home/u/.local/share/splitstride"},
                      DataDirCase{"HomeWhenXdgEmpty", "", "/home/u", "/home/u/.local/share/splitstride"},
                      DataDirCase{"HomeWhenXdgRelative", "rel/data", "/home/u", "/home/u/.local/share/splitstride"},
                      DataDirCase{"WorkingFolderLast", nullptr, nullptr, "./splitstride-data"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
