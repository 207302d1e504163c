// JSON text through both readers: the dictionary reader of configuration (Json::Read) and
// the document model of save records (JsonDoc::Parse), every value walked with the
// accessors the game uses. Both sit on one parser, so they must agree on what is JSON,
// and a document written back must read back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCommon.h"
#include "rt/data/Json.h"

namespace {

constexpr int kMaxDepth = 64;  // the walk stops here; the readers themselves go deeper

void Walk(const rt::JsonValue& v, int depth) {
  if (depth > kMaxDepth) return;
  try {
    (void)v.ToText();
  } catch (const rt::JsonError&) {
    if (!v.IsList() && !v.IsObject()) fuzz::Fail("ToText refused a value that is no list or object");
  }
  if (v.IsList()) {
    for (size_t i = 0; i < v.Size(); ++i) Walk(v.At(i), depth + 1);
    try {
      (void)v.At(v.Size());
      fuzz::Fail("a list answered an index past its end");
    } catch (const rt::JsonError&) {
    }
  } else if (v.IsObject()) {
    for (const auto& [key, member] : v.AsObject()) {
      if (!v.Has(key)) fuzz::Fail("an object does not have its own key");
      if (&v.At(key) != &member) fuzz::Fail("At(key) answered another member");
      Walk(member, depth + 1);
    }
  } else {
    try {
      (void)v.AsList();
      fuzz::Fail("AsList accepted a value that is no list");
    } catch (const rt::JsonError&) {
    }
  }
}

void Walk(const rt::JsonDoc& d, int depth) {
  if (depth > kMaxDepth) return;
  try {
    (void)d.ToInt32();
  } catch (const rt::JsonError&) {
  }
  try {
    (void)d.ToString();
  } catch (const rt::JsonError&) {
  }
  if (d.IsArray()) {
    for (size_t i = 0; i < d.Count(); ++i) Walk(d.At(i), depth + 1);
  } else if (d.IsObject()) {
    for (size_t i = 0; i < d.Count(); ++i) {
      const std::string name = d.NameAt(i);
      if (!d.Has(name)) fuzz::Fail("a document object does not have its own member");
      Walk(d.MemberAt(i), depth + 1);
      (void)d[name];
    }
  } else {
    try {
      (void)d.Count();
      fuzz::Fail("Count answered for a value that is no array or object");
    } catch (const rt::JsonError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::AsText(data, size);

  std::optional<rt::JsonValue> value = rt::Json::Read(text);
  if (value) Walk(*value, 0);

  bool parsed = false;
  try {
    rt::JsonDoc doc = rt::JsonDoc::Parse(text);
    parsed = true;
    Walk(doc, 0);
    const std::string written = doc.ToJson();
    const std::string again = rt::JsonDoc::Parse(written).ToJson();
    if (again != written) fuzz::Fail("a written document reads back as other text: " + written + " / " + again);
  } catch (const rt::JsonError&) {
    if (parsed) fuzz::Fail("the text of a parsed document is refused when read back");
  }
  if (parsed != value.has_value()) fuzz::Fail("Json::Read and JsonDoc::Parse disagree on whether this is JSON");
  return 0;
}
