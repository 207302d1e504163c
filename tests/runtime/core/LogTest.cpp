// The log's joined lines: the same bytes as one written whole, also when a sink logs again
// while it handles one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/core/Log.h"

namespace {

TEST(LogTest, PiecesMakeOneLineAndErrorsTheirPrefix) {
  rt::LogCapture log;
  const std::string tag = "Trigger_Gold";
  rt::Log::WritePieces({"Trigger: ", tag, ", ID: ", "42"});
  rt::Log::WritePieces({});
  rt::Log::WritePieces({"a long piece that no string keeps in its own room ", "and a second one after it"});
  rt::Log::WritePieces({"short"});
  rt::Log::Error("the disk is full");
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Trigger: Trigger_Gold, ID: 42", "",
                                                   "a long piece that no string keeps in its own room and a second one after it",
                                                   "short", "error: the disk is full"}));
  EXPECT_EQ(log.ErrorCount(), 1);
}

TEST(LogTest, ASinkThatLogsWhileHandlingAJoinedLineLeavesItWhole) {
  std::vector<std::string> lines;
  bool echoing = false;
  rt::Log::Sink previous = rt::Log::SetSink([&](std::string_view line) {
    if (!echoing) {
      echoing = true;
      rt::Log::WritePieces({"echo of ", line.substr(0, 5)});
      echoing = false;
    }
    lines.emplace_back(line);  // read after the nested line was joined
  });
  rt::Log::WritePieces({"outer ", "line"});
  rt::Log::Error("failed");
  rt::Log::SetSink(std::move(previous));
  EXPECT_EQ(lines, (std::vector<std::string>{"echo of outer", "outer line", "echo of error", "error: failed"}));
}

}  // namespace
