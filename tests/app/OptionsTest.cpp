/*
 * Checks app::ParseOptions, which turns a list of arguments into either a filled options value or
 * an error text, and app::Usage, the help text. Most tests are tables: each row is parsed by
 * itself and compared with the values or the message it should give. Some tables compare the whole
 * message and others only a fragment, so rewording an error in the parser may need the same edit
 * here. The rules covered are the form of each value, which options need or exclude one another,
 * and the separate levels command.
 */
#include "Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/platform/SimulatedAds.h"

namespace {
using app::Options;
using app::ParseOptions;

// Copies the views into a vector because the braced list's own array ends with the full
// expression. The characters are not copied, so the strings passed in must live at least through
// the parse.
std::vector<std::string_view> Args(std::initializer_list<std::string_view> a) { return a; }

TEST(OptionsTest, StagesTakeARangeOrOneStage) {
  struct Case {
    const char* text;
    int first, last;
  };
  // A single number gives a range of one stage, so "2" becomes first 2, last 2. The last row ends
  // at 2147483647, the largest 32-bit int, and must still be accepted; the next number up is among
  // the refused texts of the following test.
  for (const Case& c : {Case{"1-3", 1, 3}, Case{"2", 2, 2}, Case{"4-4", 4, 4}, Case{"7-2147483647", 7, 2147483647}}) {
    SCOPED_TRACE(c.text);
    auto r = ParseOptions(Args({"--headless", "--stages", c.text}));
    ASSERT_TRUE(r.options) << r.error;
    // The range is an optional inside the options, so it is checked before it is read.
    ASSERT_TRUE(r.options->stages);
    EXPECT_EQ(r.options->stages->first, c.first);
    EXPECT_EQ(r.options->stages->last, c.last);
  }
  // The = form as well.
  auto r = ParseOptions(Args({"--stages=2-5"}));
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_EQ(r.options->stages->last, 5);
}

TEST(OptionsTest, BadStagesAreRefusedAndNamed) {
  // Stages count from 1, ranges may not run backwards, and the text has to match exactly: a sign,
  // an inner space or a third number is refused rather than partly read. 2147483648 is one past
  // the largest 32-bit int and must give the same error, not wrap around.
  for (const char* bad : {"0", "0-2", "3-1", "-2", "1-", "-", "a-b", "1-2-3", "+1", "1 -2", "2147483648", ""}) {
    SCOPED_TRACE(bad);
    auto r = ParseOptions(Args({"--headless", "--stages", bad}));
    EXPECT_FALSE(r.options);
    EXPECT_NE(r.error.find("--stages needs a stage N or a range A-B"), std::string::npos) << r.error;
  }
  // Here the value is missing altogether because the flag is the last argument; only the refusal
  // is checked, not its wording.
  EXPECT_FALSE(ParseOptions(Args({"--headless", "--stages"})).options);
}

TEST(OptionsTest, RunnerFlags) {
  auto r = ParseOptions(Args({"--headless", "--autoplay", "--stages", "1-3", "--report", "out.json"}));
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_TRUE(r.options->autoplay);
  EXPECT_EQ(r.options->reportFile, "out.json");

  // The result is replaced by each parse, so these checks also show that autoplay, set by the
  // previous call, does not carry over.
  r = ParseOptions(Args({"--headless", "--frames", "10", "--input=presses.txt"}));
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_EQ(r.options->inputFile, "presses.txt");
  EXPECT_FALSE(r.options->autoplay);
  EXPECT_FALSE(r.options->bonus);
  EXPECT_FALSE(r.options->revive);
  EXPECT_EQ(r.options->retries, 0);
  EXPECT_EQ(r.options->adMode, "");  // as the settings file says

  r = ParseOptions(Args({"--headless", "--stages", "1-3", "--retries=2", "--bonus", "--revive", "--ads", "never"}));
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_EQ(r.options->retries, 2);
  EXPECT_TRUE(r.options->bonus);
  EXPECT_TRUE(r.options->revive);
  EXPECT_EQ(r.options->adMode, "never");
}

TEST(OptionsTest, EveryAdModeIsTakenAndOthersAreRefusedWithTheList) {
  // The accepted modes come from the network's own list, so a mode added there is tried here as
  // well. The refusal text and the usage check below spell the modes out and have to be kept in
  // step with it.
  for (const std::string& mode : rt::AdNetworkSettings::Modes()) {
    auto r = ParseOptions(Args({"--ads", mode}));
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->adMode, mode);
  }
  // Modes are matched exactly: other letter case or a trailing space is refused, and the message
  // quotes the value as it was given.
  for (const char* bad : {"sometimes", "", "FILL", "fill "}) {
    auto r = ParseOptions(Args({"--ads", bad}));
    EXPECT_FALSE(r.options) << bad;
    EXPECT_EQ(r.error, std::string("--ads needs one of fill, load-error, skip, playback-error, slow, never, not \"") +
                           bad + "\"");
  }
  EXPECT_NE(app::Usage("splitstride").find("fill, load-error, skip, playback-error, slow, never"), std::string::npos);
}

TEST(OptionsTest, WhatARunNeeds) {
  struct Case {
    std::vector<std::string_view> args;
    const char* error;  // empty: accepted
  };
  // Each refused row is compared with the complete message, so it pins down which rule answers as
  // well as the refusal. Limits are probed at their edges: --retries takes 0 but neither -1 nor
  // 1001, as its range is 0 to 1000 inclusive. When adding a row, break a single rule; with two
  // broken, the result would depend on the order of the parser's checks.
  const std::vector<Case> cases = {
      {{"--headless", "--stages", "2"}, ""},  // a range ends by itself
      {{"--headless", "--autoplay", "--seconds", "60"}, ""},
      {{"--headless", "--autoplay"}, "a headless run needs --frames N, --seconds S or --stages A-B"},
      {{"--headless", "--report", "r.json"}, "a headless run needs --frames N, --seconds S or --stages A-B"},
      {{"--headless", "--stages", "1", "--autoplay", "--input", "f"}, "--autoplay and --input cannot be used together"},
      {{"--headless", "--stages", "1", "--report"}, "--report needs a path"},
      {{"--headless", "--stages", "1", "--input="}, "--input needs a path"},
      {{"--headless", "--stages", "1", "--autoplay=yes"}, "--autoplay takes no value or =greedy, not \"yes\""},
      // The outcome screens are acted on only in a run that goes from screen to screen.
      {{"--autoplay", "--bonus", "--revive"}, ""},
      {{"--headless", "--frames", "10", "--bonus"}, "--bonus and --revive need --stages A-B or --autoplay"},
      {{"--headless", "--frames", "10", "--revive"}, "--bonus and --revive need --stages A-B or --autoplay"},
      {{"--headless", "--autoplay", "--seconds", "5", "--retries", "1"}, "--retries needs --stages A-B"},
      {{"--headless", "--stages", "1", "--retries", "0"}, ""},
      {{"--headless", "--stages", "1", "--retries", "-1"}, "--retries needs a number of retries, 0 to 1000"},
      {{"--headless", "--stages", "1", "--retries", "1001"}, "--retries needs a number of retries, 0 to 1000"},
      {{"--headless", "--stages", "1", "--bonus=yes"}, "unknown option --bonus=yes"},
      {{"--headless", "--frames", "10", "--shop", "cell 1"}, "--shop needs --stages A-B or --autoplay"},
      {{"--headless", "--stages", "1", "--shop", "cell 1, buy 2"}, "--shop: \"buy\" is not tab or cell"},
      {{"--headless", "--stages", "1", "--shop", "cell"}, "--shop: cell needs a number from 0, not \"\""},
      {{"--headless", "--stages", "1", "--shop", "tab -1"}, "--shop: tab needs a number from 0, not \"-1\""},
      {{"--headless", "--stages", "1", "--shop"}, "--shop needs a script of taps, e.g. \"cell 1, cell 1\""},
      // The window plays until it is closed; its options are refused headless.
      {{}, ""},
      {{"--fullscreen", "--fps", "30", "--size", "1080x1920", "--no-vsync", "--gles"}, ""},
      {{"--offscreen", "--frames", "5", "--screenshot", "5:a.png"}, ""},
      {{"--headless", "--frames", "5", "--screenshot", "5:a.png"},
       "--screenshot needs the window (--offscreen draws without a display)"},
      {{"--headless", "--frames", "5", "--fullscreen"}, "window options cannot be used with --headless"},
      {{"--progress"}, "--pace and --progress are for --headless runs"},
      {{"--headless", "--stages", "1-3", "--pace", "2", "--progress"}, ""},
      {{"--screenshot", "0:a.png"}, "--screenshot needs FRAME:FILE.png with a frame of 1 or more"},
      {{"--screenshot", "5:a.jpg"}, "--screenshot needs FRAME:FILE.png with a frame of 1 or more"},
      {{"--screenshot", "5"}, "--screenshot needs FRAME:FILE.png with a frame of 1 or more"},
      {{"--size", "540"}, "--size needs WxH, each side 64 to 8192"},
      {{"--size", "10x10"}, "--size needs WxH, each side 64 to 8192"},
      {{"--fps", "-1"}, "--fps needs frames per second, 0 (no cap) to 1000"},
      {{"--headless", "--frames", "1", "--pace", "-1"}, "--pace needs game seconds per second, 0 or more"},
  };
  for (const Case& c : cases) {
    auto r = ParseOptions(c.args);
    SCOPED_TRACE(c.error);
    // Tests the first character, since error is a C string and comparing the pointer would say
    // nothing about its text.
    if (*c.error == 0) {
      EXPECT_TRUE(r.options) << r.error;
    } else {
      EXPECT_FALSE(r.options);
      EXPECT_EQ(r.error, c.error);
    }
  }
}

TEST(OptionsTest, ShopScriptsAreTapsInOrder) {
  using Tap = Options::ShopTap;
  // The script mixes separators on purpose: a comma with a space, a comma alone, and plain spaces
  // between "tab 1" and "cell 12". All must split the taps alike, and the repeated "cell 1" must
  // stay two taps.
  auto r = ParseOptions(Args({"--headless", "--stages", "2", "--shop=cell 1, cell 1,tab 1  cell 12"}));
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_TRUE(r.options->shopGiven);
  EXPECT_EQ(r.options->shop, (std::vector<Tap>{{Tap::Kind::Cell, 1}, {Tap::Kind::Cell, 1}, {Tap::Kind::Tab, 1},
                                               {Tap::Kind::Cell, 12}}));
  // An empty script still opens and closes the shop.
  r = ParseOptions(Args({"--autoplay", "--shop", ""}));
  ASSERT_TRUE(r.options) << r.error;
  // With no taps in the list, this flag is what shows that --shop was given.
  EXPECT_TRUE(r.options->shopGiven);
  EXPECT_TRUE(r.options->shop.empty());
}

TEST(OptionsTest, WindowValuesAndScreenshotsInFrameOrder) {
  // The screenshots are given as frame 90, then frame 3, and must come out sorted by frame. Both
  // ways of passing a value, with a space and with =, are mixed in one command line.
  auto r = ParseOptions(Args({"--size=720x1280", "--fps", "0", "--screenshot", "90:late.png", "--screenshot=3:early.png"}));
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_EQ(r.options->width, 720);
  EXPECT_EQ(r.options->height, 1280);
  EXPECT_EQ(r.options->fps, 0);
  // Asserted, not just expected, because the lines below index into the list.
  ASSERT_EQ(r.options->screenshots.size(), 2u);
  EXPECT_EQ(r.options->screenshots[0].frame, 3u);
  EXPECT_EQ(r.options->screenshots[0].file, "early.png");
  EXPECT_EQ(r.options->screenshots[1].frame, 90u);
}

TEST(OptionsTest, UsageNamesTheRunnerFlags) {
  std::string usage = app::Usage("splitstride");
  for (const char* flag : {"--stages A-B", "--autoplay", "--input FILE", "--report FILE", "--retries N", "--bonus",
                           "--revive", "--ads MODE", "--shop SCRIPT"})
    EXPECT_NE(usage.find(flag), std::string::npos) << flag;
}

}  // namespace

// Stands after the unnamed namespace has closed; Args and ParseOptions are still found, as that
// namespace's names stay visible in the rest of the file.
TEST(OptionsTest, CampaignToolFlags) {
  auto r = ParseOptions(Args({"--headless", "--stages", "1-20", "--autoplay=greedy", "--record", "run.txt"}));
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_TRUE(r.options->autoplay);
  // =greedy sets both flags, while plain --autoplay below must leave greedy false.
  EXPECT_TRUE(r.options->greedy);
  EXPECT_EQ(r.options->recordFile, "run.txt");
  r = ParseOptions(Args({"--headless", "--stages", "1", "--autoplay"}));
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_FALSE(r.options->greedy);
  EXPECT_TRUE(ParseOptions(Args({"--watch"})).options->watch);

  // The leading word levels selects a command with its own small set of options. There --map takes
  // two arguments, a level number from 1 and a .png path.
  r = ParseOptions(Args({"levels", "--map", "3", "maps/level_03.png", "--assets", "a"}));
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_EQ(r.options->mapLevel, 3);
  EXPECT_EQ(r.options->mapFile, "maps/level_03.png");
  EXPECT_EQ(r.options->assetsDir, "a");

  struct Bad {
    std::vector<std::string_view> args;
    const char* message;
  };
  // These messages are fragments looked up inside the error, so the parser may add details such as
  // the refused value. The last row uses --frames, valid in a game run, to show that levels
  // refuses it.
  for (const Bad& b : {Bad{{"--headless", "--stages", "1", "--autoplay=fast"}, "--autoplay takes no value or =greedy"},
                       Bad{{"--headless", "--frames", "9", "--watch"}, "--watch needs the window"},
                       Bad{{"--headless", "--frames", "9", "--record"}, "--record needs a path"},
                       Bad{{"levels", "--map", "0", "x.png"}, "--map needs a level N"},
                       Bad{{"levels", "--map", "2", "x.jpg"}, "--map needs a level N"},
                       Bad{{"levels", "--map", "2"}, "--map needs a level N"},
                       Bad{{"levels", "--frames", "2"}, "levels takes only --assets DIR and --map N FILE.png"}}) {
    SCOPED_TRACE(b.message);
    auto bad = ParseOptions(b.args);
    EXPECT_FALSE(bad.options);
    EXPECT_NE(bad.error.find(b.message), std::string::npos) << bad.error;
  }
}
