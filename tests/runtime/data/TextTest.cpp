/*
 * These tests check the conversions between text and values: numbers and bools written out and
 * read back, UTF-8 decoding, and two JSON readers. Most run a table of inputs that includes the
 * edges of the valid range and forms that must be refused. JsonValue is tested for number kinds
 * and access by key or index, and JsonDoc for keeping its members in order through edits and a
 * round trip.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include <cmath>

#include "rt/data/Json.h"
#include "rt/data/Text.h"

using rt::Parse;
using rt::Text;

// Of writes the shortest text that reads back as the same float, while Float7 stops at seven
// significant digits: 3/7 gives 0.42857143 from the first and 0.4285714 from the second. Float7
// also drops the sign of negative zero.
TEST(TextTest, FloatsAndBools) {
  EXPECT_EQ(Text::Of(true), "True");
  EXPECT_EQ(Text::Of(false), "False");
  EXPECT_EQ(Text::Of(0.5f), "0.5");
  EXPECT_EQ(Text::Of(-90.0f), "-90");
  EXPECT_EQ(Text::Of(3.0f / 7.0f), "0.42857143");  // shortest round-trip keeps 8 digits here
  struct Case {
    float v;
    const char* text;
  };
  for (Case c : {Case{3.0f, "3"}, Case{3.0f / 7.0f, "0.4285714"}, Case{3.0f / 14.0f, "0.2142857"},
                 Case{-90.0f, "-90"}, Case{0.1f, "0.1"}, Case{-0.0f, "0"}, Case{1234567.0f, "1234567"},
                 Case{0.0001f, "0.0001"}, Case{12.5f, "12.5"}})
    EXPECT_EQ(Text::Float7(c.v), c.text) << c.v;
}

// The whole text must be a decimal integer, so spaces, a fraction, an exponent or a hex prefix
// refuse it, even in "5.0".
TEST(TextTest, Int32Parse) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  };
  // 1099511627776 is 2 to the power 40, whose low 32 bits are all zero. A parser that merely cut
  // it down would accept it as 0.
  for (Case c : {Case{"5", true, 5}, Case{"-12", true, -12}, Case{"+7", true, 7}, Case{"2147483647", true, INT32_MAX},
                 Case{"-2147483648", true, INT32_MIN}, Case{"2147483648", false, 0}, Case{"5.5", false, 0},
                 Case{"5.0", false, 0}, Case{"", false, 0}, Case{"-", false, 0}, Case{" 5", false, 0},
                 Case{"5 ", false, 0}, Case{"0x10", false, 0}, Case{"1e3", false, 0}, Case{"1099511627776", false, 0}}) {
    int32_t v = 0;
    // TryInt32 and Int32 must agree: what one reports as false, the other throws on.
    EXPECT_EQ(Parse::TryInt32(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    } else {
      EXPECT_THROW(Parse::Int32(c.text), rt::ParseError) << c.text;
    }
  }
}

TEST(TextTest, FloatParse) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  };
  // Floats may leave out the digits on one side of the point, but not on both. A number that is
  // too large is refused rather than turned into infinity. 3.4028235e+38 lies slightly above the
  // largest float but rounds down to it, while 3.403e38 is well past it.
  for (Case c : {Case{"-12", true, -12.0f}, Case{"0.005", true, 0.005f}, Case{"5.", true, 5.0f}, Case{".5", true, 0.5f},
                 Case{"1e+21", true, 1e21f}, Case{"+2.5E-1", true, 0.25f}, Case{"1e39", false, 0}, Case{"inf", false, 0},
                 Case{"nan", false, 0}, Case{"", false, 0}, Case{".", false, 0}, Case{"1e", false, 0},
                 Case{"5,5", false, 0}, Case{"0x1p3", false, 0},
                 // The largest float reads back from its own text; what rounds past it does not.
                 Case{"3.4028235e+38", true, std::numeric_limits<float>::max()},
                 Case{"-3.4028234e38", true, -std::numeric_limits<float>::max()}, Case{"3.403e38", false, 0}}) {
    float v = 0;
    EXPECT_EQ(Parse::TryFloat(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_FLOAT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(TextTest, DecodesUtf8AndReplacesBrokenSequencesByteByByte) {
  struct Case {
    std::string text;
    std::vector<char32_t> want;
  };
  // A broken sequence costs one replacement per byte and decoding resumes at the next byte, so E2
  // 80 followed by x gives two replacements and keeps the x. In the last row the literal is split
  // because the a would otherwise be read as another hex digit.
  const Case cases[] = {
      {"Ab", {U'A', U'b'}},
      {"\xC3\x97 5", {0xD7, U' ', U'5'}},                // ×
      {"\xE2\x80\xA6", {0x2026}},                         // …
      {"\xF0\x9F\x8E\x89", {0x1F389}},                    // four bytes
      {"\xC3", {0xFFFD}},                                 // cut short
      {"\xE2\x80x", {0xFFFD, 0xFFFD, U'x'}},              // cut by a plain byte
      {"\xC0\xAF", {0xFFFD, 0xFFFD}},                     // overlong
      {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},         // a surrogate
      {"\xFF" "a", {0xFFFD, U'a'}},
  };
  for (const Case& c : cases) {
    std::vector<char32_t> got;
    // NextCodepoint moves i forward itself, and the loop ends only because it advances on broken
    // bytes too.
    for (size_t i = 0; i < c.text.size();) got.push_back(Text::NextCodepoint(c.text, i));
    EXPECT_EQ(got, c.want) << c.text;
    // Whole text is written back byte for byte.
    std::string back;
    for (char32_t cp : got) Text::AppendUtf8(back, cp);
    // Text with replacements cannot match its source: a lone C3 comes back as the three bytes of
    // U+FFFD.
    if (std::find(got.begin(), got.end(), U'\uFFFD') == got.end()) {
      EXPECT_EQ(back, c.text);
    }
  }
}

TEST(JsonValueTest, NumbersKeepTheirKindAndConvertThroughText) {
  // The value of f is 2 to the power 63, one more than an int64 can hold.
  auto v = rt::Json::Read(R"({"a": 5, "b": 5.0, "c": "5", "d": 5.5, "e": 1e21, "f": 9223372036854775808,
                              "g": -12.0, "h": null, "i": true, "j": 5e0})");
  ASSERT_TRUE(v);
  using K = rt::JsonValue::Kind;
  EXPECT_EQ(v->At("a").GetKind(), K::Int);
  EXPECT_EQ(v->At("b").GetKind(), K::Double);
  EXPECT_EQ(v->At("j").GetKind(), K::Double);
  EXPECT_EQ(v->At("f").GetKind(), K::Double);  // beyond int64: never wrapped
  // The convert-then-parse rule: 5, 5.0 and "5" give 5; 5.5, 1e21, null and true do not.
  for (const char* key : {"a", "b", "c", "j"}) EXPECT_EQ(Parse::Int32(v->At(key).ToText()), 5) << key;
  // Each fails for its own reason: 5.5 has a fraction, 1e21 and f are too large, and null and true
  // are not numbers.
  for (const char* key : {"d", "e", "f", "h", "i"}) {
    int32_t out;
    EXPECT_FALSE(Parse::TryInt32(v->At(key).ToText(), out)) << key;
  }
  EXPECT_FLOAT_EQ(Parse::Float(v->At("g").ToText()), -12.0f);
  EXPECT_EQ(v->At("g").ToText(), "-12");
}

TEST(JsonValueTest, KindsKeysAndIndexes) {
  // Read reports bad or empty text through an empty result, whereas a wrong key, index or kind on
  // a parsed value throws.
  EXPECT_FALSE(rt::Json::Read("{nope"));
  EXPECT_FALSE(rt::Json::Read(""));
  auto v = rt::Json::Read("\xEF\xBB\xBF{\"levels\": [1, {\"x\": []}]}");  // a byte-order mark is skipped
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->Has("levels"));
  EXPECT_FALSE(v->Has("nope"));
  EXPECT_EQ(v->At("levels").Size(), 2u);
  EXPECT_TRUE(v->At("levels").At(1).At("x").IsList());
  EXPECT_THROW(v->At("nope"), rt::JsonError);
  EXPECT_THROW(v->At("levels").At(2), rt::JsonError);
  EXPECT_THROW(v->At("levels").At(0).AsObject(), rt::JsonError);
  EXPECT_THROW(v->AsList(), rt::JsonError);
}

TEST(JsonDocTest, MemberOrderIsKept) {
  rt::JsonDoc d = rt::JsonDoc::MakeObject();
  d.Set("tab_0", rt::JsonDoc(0));
  d.Set("am_0-0", rt::JsonDoc(1));
  d.Set("tab_1", rt::JsonDoc(0));
  EXPECT_EQ(d.ToJson(), R"({"tab_0":0,"am_0-0":1,"tab_1":0})");
  // Setting an existing name replaces its value where it stands, and a new name goes last. The
  // order is then tab_0, am_0-0, tab_1, am_0-3, which is why NameAt(3) is the newest.
  d.Set("tab_0", rt::JsonDoc(4));  // in place
  d.Set("am_0-3", rt::JsonDoc(1));  // at the end
  rt::JsonDoc back = rt::JsonDoc::Parse(d.ToJson());
  EXPECT_EQ(back.MemberAt(0).ToInt32(), 4);
  EXPECT_EQ(back.NameAt(3), "am_0-3");
  EXPECT_EQ(back.Count(), 4u);
  // Text order is document order, whatever the names.
  EXPECT_EQ(rt::JsonDoc::Parse(R"({ "z": 1, "a": 2 })").NameAt(0), "z");
}

TEST(JsonDocTest, Faults) {
  // Unlike Json::Read, this parser throws on bad text.
  EXPECT_THROW(rt::JsonDoc::Parse("{\"a\":"), rt::JsonError);
  // One member per fault: n is one above the int32 limit, f has a fraction, and s and i show that
  // text and numbers are not converted into each other.
  rt::JsonDoc d = rt::JsonDoc::Parse(R"({"n": 2147483648, "s": "x", "i": 3, "l": [1], "f": 1.5})");
  EXPECT_THROW(d["missing"], rt::JsonError);
  EXPECT_FALSE(d.Has("missing"));
  EXPECT_THROW(d["n"].ToInt32(), rt::JsonError);
  EXPECT_THROW(d["f"].ToInt32(), rt::JsonError);
  EXPECT_THROW(d["s"].ToInt32(), rt::JsonError);
  EXPECT_THROW(d["i"].ToString(), rt::JsonError);
  EXPECT_EQ(d["s"].ToString(), "x");
  EXPECT_EQ(d["l"].At(0).ToInt32(), 1);
  EXPECT_THROW(d["l"].At(1), rt::JsonError);
  // Members by position exist only on objects, so a list is refused even though it has an element
  // 0.
  EXPECT_THROW(d["l"].MemberAt(0), rt::JsonError);
  EXPECT_THROW(d["i"].Count(), rt::JsonError);
}
