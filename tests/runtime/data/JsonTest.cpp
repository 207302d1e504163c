/*
 * Checks the readers that walk a parsed JSON document, where a read gives either a value or an
 * exception that names the place and what was expected. A reader carries a JSON pointer that grows
 * with the members and elements stepped into, and a JsonSource that settles how a fault is worded
 * or which exception is thrown. A table of small reads covers the accessors on nlohmann's own
 * model; later tests make similar reads on the dictionary, the ordered document and the arena
 * document, whose memory is tied to nested scopes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "rt/data/Json.h"

namespace {

using rt::JsonFault;
using rt::JsonReader;
using rt::JsonReadError;
using rt::JsonSource;

// One read of a small document: what it gives as text, or the fault it throws.
struct ReadCase {
  const char* name;
  const char* json;
  // Gets the reader at the root and returns text, so values of different types compare alike.
  // Bools and numbers go through std::to_string: true gives "1", and 0.25 gives "0.250000".
  std::function<std::string(const JsonReader&)> read;
  std::string expected;  // the value as text, or the whole fault text
};

// Value and fault come back as the same kind of string, so one comparison serves both: a case that
// expects a fault also fails when the read succeeds. Exceptions other than JsonReadError pass
// through and fail the test.
std::string ReadOrFault(const ReadCase& c, const JsonSource& source) {
  // Parsed outside the try, so a mistake in a case's own JSON is not taken for a reader's fault.
  nlohmann::json doc = nlohmann::json::parse(c.json);
  try {
    return c.read(JsonReader(doc, source));
  } catch (const JsonReadError& e) {
    return e.what();
  }
}

TEST(JsonReaderTest, EachAccessorGivesItsValueOrNamesThePlaceAndWhatWasExpected) {
  const JsonSource source{"data/x"};
  // A fault is placed at the last value reached: a "b" missing below "a" is reported at /a, and
  // the root is written "/". In pointers "~" becomes "~0" and "/" becomes "~1", so the key a/b~c
  // reads /a~1b~0c. Whole goes by the written form and refuses 5.0; 9223372036854775808 is one
  // more than int64 holds, and 1e39 is beyond the largest float, about 3.4e38.
  const std::vector<ReadCase> cases = {
      {"member", R"({"a": {"b": "hi"}})", [](auto& r) { return r.Member("a").Member("b").String(); }, "hi"},
      {"missing member", R"({"a": {}})", [](auto& r) { return r.Member("a").Member("b").String(); },
       "data/x at /a: missing \"b\""},
      {"missing member in own words", R"({})", [](auto& r) { return r.Member("b", "no b here").String(); },
       "data/x at /: no b here"},
      {"member of a non-object", R"([1])", [](auto& r) { return r.Member("b").String(); },
       "data/x at /: missing \"b\""},
      {"optional absent", R"({})", [](auto& r) { return std::string(r.Optional("a") ? "some" : "none"); }, "none"},
      {"optional present", R"({"a": 1})", [](auto& r) { return r.Optional("a")->Pointer(); }, "/a"},
      {"escaped key", R"({"a/b~c": 1})", [](auto& r) { return r.Member("a/b~c").Pointer(); }, "/a~1b~0c"},
      {"element", R"({"l": [1, [true]]})", [](auto& r) { return std::to_string(r.Member("l").Element(1).Element(0).Bool()); }, "1"},
      {"element out of range", R"({"l": [1]})", [](auto& r) { return r.Member("l").Element(3).String(); },
       "data/x at /l: index 3 out of range (size 1)"},
      {"elements of a non-array", R"({"l": 5})", [](auto& r) { return std::to_string(r.Member("l").Elements("want a list").size()); },
       "data/x at /l: want a list"},
      {"size", R"([1, 2, 3])", [](auto& r) { return std::to_string(r.Size()); }, "3"},
      {"object check", R"([])", [](auto& r) { return r.Object().Pointer(); }, "data/x at /: expected an object"},
      {"members in document order", R"({"b": 1, "a": 2})",
       [](auto& r) {
         // The order is that of the parsed model: nlohmann::json keeps its keys sorted, so "b"
         // before "a" in the text comes out as "a" before "b".
         std::string out;
         for (const auto& [key, value] : r.Members()) out += key + "=" + value.Pointer() + ";";
         return out;
       },
       "a=/a;b=/b;"},
      {"bool refused", R"({"f": 1})", [](auto& r) { return std::to_string(r.Member("f").Bool()); },
       "data/x at /f: expected true or false"},
      {"string refused", R"({"s": null})", [](auto& r) { return r.Member("s").String(); },
       "data/x at /s: expected a string"},
      {"whole in range", R"({"n": -7})", [](auto& r) { return std::to_string(r.Member("n").Whole(-10, 10)); }, "-7"},
      {"whole past max", R"({"n": 11})", [](auto& r) { return std::to_string(r.Member("n").Whole(-10, 10, "want -10..10")); },
       "data/x at /n: want -10..10"},
      {"whole written with a point", R"({"n": 5.0})", [](auto& r) { return std::to_string(r.Member("n").Whole(0, 10)); },
       "data/x at /n: expected an integer"},
      {"whole past 64 bits", R"({"n": 9223372036854775808})",
       [](auto& r) { return std::to_string(r.Member("n").Whole(0, std::numeric_limits<int64_t>::max())); },
       "data/x at /n: expected an integer"},
      {"unsigned to 2^64-1", R"({"n": 18446744073709551615})", [](auto& r) { return std::to_string(r.Member("n").Unsigned()); },
       "18446744073709551615"},
      {"unsigned refuses a negative", R"({"n": -1})", [](auto& r) { return std::to_string(r.Member("n").Unsigned()); },
       "data/x at /n: expected a non-negative integer"},
      {"number in range", R"({"n": 0.25})", [](auto& r) { return std::to_string(r.Member("n").Number(0, 1)); }, "0.250000"},
      {"number out of range", R"({"n": 2})", [](auto& r) { return std::to_string(r.Member("n").Number(0, 1)); },
       "data/x at /n: expected a number"},
      {"number refuses text", R"({"n": "1"})", [](auto& r) { return std::to_string(r.Member("n").Number(0, 1)); },
       "data/x at /n: expected a number"},
      {"float past float range", R"({"v": [1, 1e39]})", [](auto& r) { return std::to_string(r.Member("v").Element(1).Float()); },
       "data/x at /v/1: number out of range of a float"},
      {"expect in own words", R"({"v": 3})", [](auto& r) { r.Member("v").Expect(false, "three is odd"); return std::string(); },
       "data/x at /v: three is odd"},
  };
  // The cases share one loop, so the name tells which of them failed; EXPECT lets the rest go on.
  for (const ReadCase& c : cases) EXPECT_EQ(ReadOrFault(c, source), c.expected) << c.name;
}

TEST(JsonReaderTest, KindNamesAsFaultsGiveThem) {
  // An integer past int64 is named "a number", in line with Whole, which refuses such values.
  const std::vector<std::pair<const char*, const char*>> kinds = {
      {"null", "null"},          {"true", "a boolean"}, {"5", "an integer"},  {"5.5", "a number"},
      {"18446744073709551615", "a number"}, {"\"s\"", "a string"}, {"[]", "an array"}, {"{}", "an object"}};
  const JsonSource source{"f"};
  for (const auto& [text, name] : kinds) {
    nlohmann::json doc = nlohmann::json::parse(text);
    // KindName gives a C string, so the characters are compared and not the addresses.
    EXPECT_STREQ(JsonReader(doc, source).KindName(), name) << text;
  }
}

TEST(JsonReaderTest, FormsAndPlacesWordTheSameFaultEachTheirWay) {
  nlohmann::json doc = nlohmann::json::parse(R"({"int": {"a/b": "x"}})");
  // Makes the same failing read under the given source. File, pointer and expectation must come
  // out the same in every form; only what() may differ, and that is returned for comparison.
  auto fault = [&](JsonSource source) {
    try {
      JsonReader(doc, source).Member("int").Member("a/b").Whole(0, 1, "has the wrong kind of value");
    } catch (const JsonReadError& e) {
      EXPECT_EQ(e.File(), "f.json");
      EXPECT_EQ(e.Pointer(), "/int/a~1b");
      EXPECT_EQ(e.Expected(), "has the wrong kind of value");
      return std::string(e.what());
    }
    // Reached only if the read succeeds; the text matches no expected fault, so the comparison
    // fails.
    return std::string("no fault");
  };
  using F = JsonFault::Form;
  using P = JsonFault::Places;
  // By default the file and the pointer both appear; InFile drops the pointer, and Own leaves the
  // bare message.
  EXPECT_EQ(fault({"f.json"}), "f.json at /int/a~1b: has the wrong kind of value");
  EXPECT_EQ(fault({"f.json", F::InFile}), "f.json: has the wrong kind of value");
  // Quoted places show the keys as they are in the document, "a/b" and not a~1b.
  EXPECT_EQ(fault({"f.json", F::Subject, P::Quoted}), "\"int\"/\"a/b\" has the wrong kind of value");
  EXPECT_EQ(fault({"f.json", F::Own}), "has the wrong kind of value");
  // The whole document: "/" as a pointer, nothing as a subject.
  EXPECT_EQ(JsonSource({"f.json"}).Text("", "bad"), "f.json at /: bad");
  // With no key to name, the subject vanishes together with its space and the message stands
  // alone.
  EXPECT_EQ(JsonSource({"f.json", F::Subject, P::Quoted}).Text("", "bad"), "bad");
}

// Matches the hook a JsonSource takes for throwing. It must not return, since the reader has no
// value to go on with; taking its text from the source keeps the usual wording under another
// exception type.
[[noreturn]] void RaiseLogic(const JsonSource& source, const std::string& pointer, const std::string& what) {
  throw std::logic_error(source.Text(pointer, what));
}

TEST(JsonReaderTest, ASourceThrowsItsOwnError) {
  nlohmann::json doc = nlohmann::json::parse(R"({"a": 1})");
  // The hook is the fourth field, so form and places before it have to be written out.
  const JsonSource source{"f", JsonFault::Form::AtPointer, JsonFault::Places::Pointer, &RaiseLogic};
  try {
    JsonReader(doc, source).Member("a").String();
    FAIL() << "no fault";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "f at /a: expected a string");
  }
}

// The dictionary and the ordered document walk alike.
TEST(JsonReaderTest, TheDictionaryAndTheDocumentModelsReadAlike) {
  const JsonSource source{"cfg"};
  std::optional<rt::JsonValue> value = rt::Json::Read(R"({"levels": [{"n": 3}, {"n": "x"}], "big": 9223372036854775808})");
  ASSERT_TRUE(value);
  const rt::JsonValueReader levels = rt::JsonValueReader(*value, source).Member("levels");
  EXPECT_EQ(levels.Element(0).Member("n").Whole(0, 5), 3);
  EXPECT_THROW(levels.Element(1).Member("n").Whole(0, 5), JsonReadError);
  try {
    // Repeated because EXPECT_THROW shows only the type; a read that did not throw has already
    // failed the line above.
    levels.Element(1).Member("n").Whole(0, 5);
  } catch (const JsonReadError& e) {
    EXPECT_STREQ(e.what(), "cfg at /levels/1/n: expected an integer");
  }
  // Past int64 the dictionary keeps a double: a number, no integer of any size.
  const rt::JsonValueReader big = rt::JsonValueReader(*value, source).Member("big");
  // The table's Unsigned case shows the other model keeping integers past int64 exactly; here such
  // a value has lost its integer kind.
  EXPECT_FALSE(big.IsIntegerOfAnySize());
  EXPECT_TRUE(big.IsNumber());

  rt::JsonDoc doc = rt::JsonDoc::Parse(R"({"z": 1, "a": [true]})");
  const rt::JsonDocReader top(doc.Raw(), source);
  const auto members = top.Members();
  // ASSERT ends the test here on a wrong count, before the list is indexed.
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].first, "z");  // document order, not sorted
  EXPECT_TRUE(top.Member("a").Element(0).Bool());
  try {
    top.Member("a").Element(0).String();
  } catch (const JsonReadError& e) {
    EXPECT_STREQ(e.what(), "cfg at /a/0: expected a string");
  }
}

// A document made in an inner scope is given back with the outer one, not before: the outer
// document, read while the inner one came and went and more blocks were taken, stays whole.
TEST(JsonReaderTest, ArenaDocumentsLiveUntilTheOutermostScopeEnds) {
  const JsonSource source{"data/x"};
  for (int round = 0; round < 2; ++round) {  // the second reuses the block kept
    // Declared before the document, so that it is destroyed after it: the document's memory must
    // still be there when its destructor runs. The inner pair keeps the same order.
    rt::JsonArena::Scope outer;
    const rt::ArenaJson doc = rt::ArenaJson::parse(R"({"a": {"b": [1, {"c/d": "x"}]}})");
    {
      rt::JsonArena::Scope inner;
      std::string big = "[";
      for (int i = 0; i < 20000; ++i) big += "{\"k\": [" + std::to_string(i) + "]},";  // several blocks
      // Each object leaves a comma behind; the closing 0 makes the array valid. The objects fill
      // indices 0 to 19999, so the read below takes the last one.
      big += "0]";
      const rt::ArenaJson nested = rt::ArenaJson::parse(big);
      EXPECT_EQ(rt::ArenaJsonReader(nested, source).Element(19999).Member("k").Element(0).Whole(0, 1 << 30), 19999);
    }
    // Takes memory after the inner scope has ended. If that scope had given back blocks still in
    // use, this could overwrite the outer document, and the reads below would show it.
    const rt::ArenaJson more = rt::ArenaJson::parse(R"([["filler", "filler", "filler"]])");
    const rt::ArenaJsonReader top(doc, source);
    EXPECT_EQ(top.Member("a").Member("b").Element(1).Member("c/d").String(), "x");
    try {
      // The fault path is walked too: the pointer is put together from keys stored in the outer
      // document.
      top.Member("a").Member("b").Element(1).Member("c/d").Bool();
      ADD_FAILURE() << "a string read as a bool";
    } catch (const JsonReadError& e) {
      EXPECT_STREQ(e.what(), "data/x at /a/b/1/c~1d: expected true or false");
    }
  }
}

// A reader made on an inner value with a pointer of its own names places after that pointer.
TEST(JsonReaderTest, AReaderGivenAPointerNamesPlacesBelowIt) {
  const JsonSource source{"data/x"};
  // On a const document operator[] only looks up; on a non-const one it would insert a missing
  // key.
  const nlohmann::json doc = nlohmann::json::parse(R"({"inner": {"l": [0, {}]}})");
  // The pointer is given by the caller, as the reader starts at the inner value and not at the
  // root; it has to name where that value sits.
  const JsonReader inner(doc["inner"], source, "/inner");
  EXPECT_EQ(inner.Pointer(), "/inner");
  try {
    // Member itself throws, without any value being read from it: element 1 is the empty object,
    // so the fault is placed there and not at a path ending in "m".
    inner.Member("l").Element(1).Member("m");
    ADD_FAILURE() << "no member m";
  } catch (const JsonReadError& e) {
    EXPECT_STREQ(e.what(), "data/x at /inner/l/1: missing \"m\"");
  }
}

}  // namespace
