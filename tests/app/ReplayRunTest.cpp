// Replays played twice in one process: nothing a run leaves behind (statics, caches, the
// random source, pools) may change the next one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "GameRun.h"
#include "Options.h"
#include "TempDir.h"

namespace {
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ReplayRunTest : public ::testing::Test {
 protected:
  // A headless run of the stages with the script, from a fresh data folder; its report.
  std::string Run(const std::string& name, const fs::path& script, int first, int last) {
    app::Options o;
    o.headless = true;
    o.stages = app::Options::StageRange{first, last};
    o.inputFile = script;
    o.assetsDir = SPLITSTRIDE_ASSETS;
    o.dataDir = dir / ("data-" + name);
    o.logFile = dir / (name + ".log");
    o.reportFile = dir / (name + ".json");
    EXPECT_EQ(app::RunGame(o, "app_tests"), app::kExitOk) << ReadFile(o.logFile);
    return ReadFile(o.reportFile);
  }

  testsupport::TempDir m_tmp{"replay-run"};
  fs::path dir = m_tmp.Path();
};

TEST_F(ReplayRunTest, TheSameReplayGivesTheSameReportInOneProcess) {
  // The kept replays of the first three levels, one script.
  std::string script;
  std::vector<std::string> recorded;
  for (int n = 1; n <= 3; ++n) {
    std::string text = ReadFile(fs::path(SPLITSTRIDE_TEST_FIXTURES) / "replays" / ("level_0" + std::to_string(n) + ".txt"));
    ASSERT_FALSE(text.empty()) << "no replay of level " << n;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("# stage \\d+: victory, (\\d+) gold, .*, (\\d+) frames")));
    recorded.push_back(m[1].str() + " " + m[2].str());
    script += text;
  }
  fs::path file = dir / "levels-1-3.txt";
  std::ofstream(file) << script;

  const std::string first = Run("first", file, 1, 3);
  const std::string second = Run("second", file, 1, 3);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);

  // And what the recording runs (other processes) saw.
  std::vector<std::string> replayed;
  std::regex stage(
      "\"outcome\": \"victory\",\\s*\"gold\": (\\d+),\\s*\"blocks\": \\d+,\\s*\"block_count\": \\d+,\\s*\"frames\": (\\d+)");
  for (std::sregex_iterator it(first.begin(), first.end(), stage), end; it != end; ++it)
    replayed.push_back((*it)[1].str() + " " + (*it)[2].str());
  EXPECT_EQ(replayed, recorded);
}

}  // namespace
