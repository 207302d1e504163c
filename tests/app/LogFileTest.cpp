/*
 * Drives app::LogFile through the global rt::Log and rereads the file after each step, which
 * separates lines still held in memory from lines already on disk. The log object takes over
 * rt::Log's output when constructed, so it has to exist before the first write meant for it. Held
 * lines go out on a flush, an error, a full buffer, a frame end late enough, or destruction.
 */
#include "LogFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TempDir.h"
#include "rt/core/Log.h"

namespace {

class LogFileTest : public ::testing::Test {
 protected:
  // What the file holds now, as another process would read it.
  std::string OnDisk() const {
    // Opens the file anew at each call; a missing file reads as "" just like an empty one.
    std::ifstream in(m_path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Must stay above m_path, which is built from it: members are initialised in declaration order.
  testsupport::TempDir m_tmp{"logfile"};
  std::filesystem::path m_path = m_tmp / "run.log";
};

TEST_F(LogFileTest, LinesAreHeldUntilAFlushThenWrittenByteForByte) {
  app::LogFile log(m_path);
  ASSERT_TRUE(log.Ok());
  rt::Log::Write("first");
  rt::Log::WritePieces({"second ", "line"});
  rt::Log::Write("");
  EXPECT_EQ(OnDisk(), "");
  rt::Log::Flush();  // the game's flush: a stage's end, a pause
  EXPECT_EQ(OnDisk(), "first\nsecond line\n\n");
  rt::Log::Flush();  // nothing new: nothing written twice
  EXPECT_EQ(OnDisk(), "first\nsecond line\n\n");
  EXPECT_TRUE(log.WritesOk());
}

TEST_F(LogFileTest, AnErrorLineIsWrittenAtOnceAfterTheLinesBeforeIt) {
  app::LogFile log(m_path);
  rt::Log::Write("before");
  rt::Log::Error("it broke");
  EXPECT_EQ(OnDisk(), "before\nerror: it broke\n");
  rt::Log::Write("after");
  EXPECT_EQ(OnDisk(), "before\nerror: it broke\n");
}

TEST_F(LogFileTest, AFullBufferIsWrittenOutWithoutAFlush) {
  app::LogFile log(m_path);
  const std::string line(99, 'x');  // 100 bytes with its newline
  size_t lines = 0;
  // The upper bound ends the loop even if the log never writes by itself.
  while (OnDisk().empty() && lines < 2 * app::LogFile::kHoldBytes / 100) {
    rt::Log::Write(line);
    ++lines;
  }
  // Rounds up: a limit of 250 bytes would take (250 + 99) / 100 = 3 lines.
  EXPECT_EQ(lines, (app::LogFile::kHoldBytes + 99) / 100);
  EXPECT_EQ(OnDisk().size(), lines * 100);
}

TEST_F(LogFileTest, AFrameEndWritesOutOnlyOnceTheOldestLineIsOldEnough) {
  app::LogFile log(m_path);
  const auto now = app::LogFile::Clock::now();
  log.FrameEnded(now);  // nothing held
  rt::Log::Write("old");
  // Taken after "old" was written, so since + kHoldTime is certain to find that line old enough,
  // without sleeping.
  const auto since = app::LogFile::Clock::now();
  rt::Log::Write("newer");
  log.FrameEnded(since + app::LogFile::kHoldTime / 2);
  EXPECT_EQ(OnDisk(), "");
  log.FrameEnded(since + app::LogFile::kHoldTime);
  EXPECT_EQ(OnDisk(), "old\nnewer\n");
  // The next line held starts the wait afresh.
  rt::Log::Write("next");
  log.FrameEnded(app::LogFile::Clock::now() + app::LogFile::kHoldTime / 2);
  EXPECT_EQ(OnDisk(), "old\nnewer\n");
}

TEST_F(LogFileTest, ClosingWritesOutAndHandsTheSinkAndFlushBack) {
  {
    // Made before the log, so it is the sink that closing the log must restore.
    rt::LogCapture capture;
    {
      app::LogFile log(m_path);
      rt::Log::Write("held");
    }
    EXPECT_EQ(OnDisk(), "held\n");
    rt::Log::Write("captured");
    rt::Log::Flush();  // the file's flush is gone with it
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{"captured"});
  }
  EXPECT_EQ(OnDisk(), "held\n");
}

TEST(LogFileFailureTest, AFailedWriteIsKnownAndLaterLinesAreTried) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  app::LogFile log("/dev/full");
  ASSERT_TRUE(log.Ok());
  rt::Log::Write("lost");
  // The line is only held so far; the device refuses writes, not the open, so no failure is known
  // yet.
  EXPECT_TRUE(log.WritesOk());
  testing::internal::CaptureStderr();
  rt::Log::Flush();
  rt::Log::Error("still on stderr");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(log.WritesOk());
  EXPECT_NE(err.find("splitstride: cannot write the log file /dev/full: "), std::string::npos) << err;
  EXPECT_NE(err.find("error: still on stderr\n"), std::string::npos) << err;
  // Told once, not at every line.
  EXPECT_EQ(err.find("cannot write"), err.rfind("cannot write")) << err;
}

TEST(LogFileFailureTest, AFileThatCannotOpenSaysWhy) {
  app::LogFile log("/nonexistent-folder/run.log");
  EXPECT_FALSE(log.Ok());
  EXPECT_FALSE(log.Error().empty());
}

}  // namespace
