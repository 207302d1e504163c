// The UI's text without a GL context: the glyph atlas's packing, the glyph cache (rendered
// once, started over when full) and the layout of labels (alignment, line breaks, UTF-8).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"
#include "rt/ui/Ui.h"
#include "rt/window/GlyphAtlas.h"
#include "rt/window/GlyphCache.h"
#include "rt/window/UiBuilder.h"
#include "rt/window/UiText.h"

namespace {

using rt::window::AtlasRect;
using rt::window::GlyphAtlas;
using rt::window::GlyphCache;
using rt::window::TextAlign;
using rt::window::TextLayout;

const std::filesystem::path kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

bool Overlap(const AtlasRect& a, const AtlasRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(GlyphAtlas, PacksWithoutOverlapKeepsTheWhiteBlockAndRefusesWhatDoesNotFit) {
  GlyphAtlas atlas(64);
  const AtlasRect white{0, 0, GlyphAtlas::kWhiteSide, GlyphAtlas::kWhiteSide};
  std::vector<AtlasRect> placed{white};
  // Mixed heights: a taller entry grows the open shelf, a full row opens the next one.
  const int sizes[][2] = {{10, 6}, {20, 12}, {15, 4}, {30, 9}, {8, 8}, {25, 14}, {12, 3}, {40, 5}};
  for (auto [w, h] : sizes) {
    AtlasRect r;
    ASSERT_TRUE(atlas.Allocate(w, h, r)) << w << "x" << h;
    EXPECT_EQ(r.w, w);
    EXPECT_EQ(r.h, h);
    EXPECT_LE(r.x + w, 64);
    EXPECT_LE(r.y + h, 64);
    for (const AtlasRect& other : placed) EXPECT_FALSE(Overlap(r, other)) << r.x << "," << r.y;
    placed.push_back(r);
  }
  AtlasRect r;
  EXPECT_FALSE(atlas.Allocate(65, 1, r));
  while (atlas.Allocate(30, 10, r)) {
  }
  EXPECT_FALSE(atlas.Allocate(30, 10, r));

  const uint32_t before = atlas.Generation();
  atlas.Clear();
  EXPECT_EQ(atlas.Generation(), before + 1);
  EXPECT_EQ(atlas.Pixels()[0], 0xFF);                     // the white block survives
  EXPECT_EQ(atlas.Pixels()[GlyphAtlas::kWhiteSide], 0);   // and nothing else
  EXPECT_TRUE(atlas.Allocate(30, 10, r));
  EXPECT_EQ(atlas.DirtyFirst(), 0);
  EXPECT_EQ(atlas.DirtyLast(), 64);  // the whole image goes up again

  EXPECT_TRUE(atlas.Grow(128));
  EXPECT_EQ(atlas.Side(), 128);
  EXPECT_FALSE(atlas.Grow(128));
}

TEST(GlyphAtlas, WritingMarksOnlyItsRowsForUpload) {
  GlyphAtlas atlas(32);
  atlas.MarkUploaded();
  AtlasRect r;
  ASSERT_TRUE(atlas.Allocate(3, 2, r));
  const uint8_t px[] = {1, 2, 3, 9, 4, 5, 6, 9};  // pitch 4
  atlas.Write(r, px, 4);
  EXPECT_EQ(atlas.DirtyFirst(), r.y);
  EXPECT_EQ(atlas.DirtyLast(), r.y + 2);
  EXPECT_EQ(atlas.Pixels()[static_cast<size_t>(r.y + 1) * 32 + r.x + 2], 6);
}

class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "no " << kFont;
  }
  // Left and right ink edges of the last run's glyphs.
  static std::pair<float, float> Span(const TextLayout& l) {
    float lo = 1e9f, hi = -1e9f;
    for (const auto& q : l.Glyphs()) {
      lo = std::min(lo, q.x);
      hi = std::max(hi, q.x + q.w);
    }
    return {lo, hi};
  }
};

TEST_F(TextLayoutTest, LinesSitLeftCentredOrRightInTheBoxAndTheBlockIsCentredVertically) {
  GlyphCache glyphs({kFont});
  ASSERT_TRUE(glyphs.HasFont());
  TextLayout layout;
  const float boxW = 600, boxH = 200;
  struct Case {
    const char* alignment;
    TextAlign align;
  };
  for (Case c : {Case{"left", TextAlign::Left}, Case{"center", TextAlign::Center}, Case{"right", TextAlign::Right},
                 Case{"middle", TextAlign::Center}}) {
    SCOPED_TRACE(c.alignment);
    ASSERT_EQ(rt::window::ParseTextAlign(c.alignment), c.align);
    ASSERT_TRUE(layout.Run(glyphs, "STAGE 12", 48, c.align, boxW, boxH, false));
    ASSERT_EQ(layout.Glyphs().size(), 7u);  // the space shows nothing
    auto [lo, hi] = Span(layout);
    const float left = lo, right = boxW - hi;
    if (c.align == TextAlign::Left) {
      EXPECT_LT(left, 6);
    } else if (c.align == TextAlign::Right) {
      EXPECT_LT(right, 6);
    } else {
      EXPECT_NEAR(left, right, 4);
    }
    float top = 1e9f, bottom = -1e9f;
    for (const auto& q : layout.Glyphs()) {
      top = std::min(top, q.y);
      bottom = std::max(bottom, q.y + q.h);
    }
    // Capitals and digits: their middle a little below the box's middle at most.
    EXPECT_NEAR((top + bottom) / 2, boxH / 2, 48 * 0.12f);
  }
}

TEST_F(TextLayoutTest, LineBreaksStackCentredLinesOneLineSkipApart) {
  GlyphCache glyphs({kFont});
  TextLayout layout;
  ASSERT_TRUE(layout.Run(glyphs, "WIDE LINE\nI", 40, TextAlign::Center, 800, 300, false));
  EXPECT_EQ(layout.Lines(), 2);
  ASSERT_EQ(layout.Glyphs().size(), 9u);
  const auto& first = layout.Glyphs()[0];  // W
  const auto& last = layout.Glyphs().back();  // I, alone on the second line
  const int skip = glyphs.Metrics(40)->lineSkip;
  // Same top for W and I (both capitals), one line skip apart.
  EXPECT_NEAR(last.y - first.y, static_cast<float>(skip), 1.5f);
  EXPECT_NEAR(last.x + last.w / 2, 400, 3);
  // The two-line block is centred: as far above as below.
  const float top = first.y, bottom = last.y + last.h;
  EXPECT_NEAR(top, 300 - bottom, 40 * 0.25f);
}

TEST_F(TextLayoutTest, ASecondRunRendersNoNewGlyphAndKerningComesFromTheFont) {
  GlyphCache glyphs({kFont});
  TextLayout layout;
  ASSERT_TRUE(layout.Run(glyphs, "AVATAR \xC3\x97 3", 64, TextAlign::Left, 900, 100, true));
  const int rendered = glyphs.GlyphsRendered();
  EXPECT_EQ(rendered, 7);  // A V T R space × 3
  EXPECT_EQ(layout.Shadows().size(), layout.Glyphs().size());
  glyphs.Atlas().MarkUploaded();
  ASSERT_TRUE(layout.Run(glyphs, "AVATAR \xC3\x97 3", 64, TextAlign::Left, 900, 100, true));
  EXPECT_EQ(glyphs.GlyphsRendered(), rendered);
  EXPECT_EQ(glyphs.Atlas().DirtyFirst(), glyphs.Atlas().DirtyLast());  // nothing to upload

  // "AV" sits closer than A and V apart would.
  const auto* a = glyphs.Glyph(64, U'A');
  ASSERT_TRUE(layout.Run(glyphs, "AV", 64, TextAlign::Left, 900, 100, false));
  const float gap = layout.Glyphs()[1].x - layout.Glyphs()[0].x;
  EXPECT_LT(gap, static_cast<float>(a->advance));
  EXPECT_EQ(gap, static_cast<float>(a->advance + glyphs.Kerning(64, U'A', U'V')) +
                     static_cast<float>(glyphs.Glyph(64, U'V')->crispX - a->crispX));
}

TEST_F(TextLayoutTest, AFullAtlasOverflowsThenStartsOverAndIsFilledAgain) {
  GlyphCache glyphs({kFont}, 128, 256);
  TextLayout layout;
  // Digits with their soft copies: a few fill a 128-texel atlas.
  layout.Run(glyphs, "0123456789", 40, TextAlign::Left, 900, 100, false);
  EXPECT_TRUE(glyphs.Overflowed());
  EXPECT_LT(layout.Glyphs().size(), 10u);
  const uint32_t generation = glyphs.Atlas().Generation();

  glyphs.StartOver(false);  // cleared, same size
  EXPECT_FALSE(glyphs.Overflowed());
  EXPECT_EQ(glyphs.Atlas().Generation(), generation + 1);
  EXPECT_EQ(glyphs.Atlas().Side(), 128);
  const int rendered = glyphs.GlyphsRendered();
  ASSERT_TRUE(layout.Run(glyphs, "01", 40, TextAlign::Left, 900, 100, false));
  EXPECT_EQ(layout.Glyphs().size(), 2u);
  EXPECT_EQ(glyphs.GlyphsRendered(), rendered + 2);  // rendered afresh into the empty atlas

  glyphs.StartOver(true);  // grown for a frame that does not fit
  EXPECT_EQ(glyphs.Atlas().Side(), 256);
  layout.Run(glyphs, "0123456789", 40, TextAlign::Left, 900, 100, false);
  EXPECT_FALSE(glyphs.Overflowed());
  EXPECT_EQ(layout.Glyphs().size(), 10u);
}

// A frame whose text needs the atlas grown more than once (a window made much larger at
// once) is still drawn whole, from its first frame on.
TEST_F(TextLayoutTest, AFrameThatNeedsAMuchLargerAtlasGrowsItUntilEverythingFits) {
  rt::Runtime runtime;
  rt::GameObject& canvas = runtime.GetScene().CreateObject("Canvas");
  canvas.AddComponent<rt::Canvas>();
  for (int size : {40, 60, 80}) {
    rt::GameObject& o = runtime.GetScene().CreateObject("label", &canvas.GetTransform());
    o.AddComponent<rt::UiTransform>().SetSize({1000, 200});
    rt::TextLabel& label = o.AddComponent<rt::TextLabel>();
    label.SetText("ABCDEFGHIJKLM 0123456789");
    label.SetFontSize(size);
  }
  runtime.Step(1.0f / 60);
  const auto build = [&](GlyphCache& glyphs) {
    rt::window::UiBuilder builder(&glyphs, nullptr);
    rt::window::UiBatch batch;
    builder.Build(runtime, 1080, 1920, batch);
    return batch.Quads();
  };
  GlyphCache roomy({kFont}, 4096, 4096);
  const uint32_t whole = build(roomy);
  ASSERT_FALSE(roomy.Overflowed());

  GlyphCache small({kFont}, 128, 4096);  // needs several doublings
  EXPECT_EQ(build(small), whole);
  EXPECT_FALSE(small.Overflowed());
  EXPECT_GT(small.Atlas().Side(), 256);
  EXPECT_LT(small.Atlas().Side(), 4096) << "grown no further than needed";

  // At its largest the atlas cannot take the frame: what fitted is drawn, and the atlas
  // is grown no further.
  GlyphCache capped({kFont}, 128, 256);
  const uint32_t part = build(capped);
  EXPECT_GT(part, 0u);
  EXPECT_LT(part, whole);
  EXPECT_EQ(capped.Atlas().Side(), 256);
}

TEST(GlyphCache, WithoutAFontTheFailureIsLoggedOnceAndNothingIsPlaced) {
  const testsupport::TempDir tmp{"glyphs"};
  const auto bogus = tmp.Write("not-a-font.ttf", "not a font");
  rt::LogCapture log;
  GlyphCache glyphs({bogus, "/no/such/font.ttf"});
  EXPECT_FALSE(glyphs.HasFont());
  TextLayout layout;
  EXPECT_FALSE(layout.Run(glyphs, "Hello", 40, TextAlign::Center, 100, 100, true));
  EXPECT_FALSE(layout.Run(glyphs, "Hello", 40, TextAlign::Center, 100, 100, true));
  EXPECT_TRUE(layout.Glyphs().empty());
  EXPECT_EQ(glyphs.Glyph(40, U'H'), nullptr);
  EXPECT_TRUE(log.Contains("not-a-font.ttf"));
  EXPECT_TRUE(log.Contains("text is not drawn"));
  EXPECT_EQ(log.ErrorCount(), 2);  // the file that is no font, then the summary; not per run
  std::filesystem::remove(bogus);
}

}  // namespace
