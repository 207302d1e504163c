#pragma once
// Two views of JSON text. JsonValue is the dictionary reader of configuration: maps,
// lists, strings, and numbers kept as 64-bit integers or doubles by how their text is
// written. JsonDoc is the document model of save records: objects keep their members in
// the order they were first added, and are written back compactly in that order.
// JsonReader walks either of them, or a bare nlohmann document, for a data file's reader:
// it knows where in the file it stands, and every fault it finds is worded by JsonFault.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace rt {

/// A value of the wrong kind, a missing key or an index out of range.
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class JsonValue;
using JsonObject = std::map<std::string, JsonValue, std::less<>>;
using JsonList = std::vector<JsonValue>;

class JsonValue {
 public:
  enum class Kind { Null, Bool, Int, Double, String, List, Object };

  JsonValue() = default;
  explicit JsonValue(bool b) : m_value(b) {}
  explicit JsonValue(int64_t i) : m_value(i) {}
  explicit JsonValue(double d) : m_value(d) {}
  explicit JsonValue(std::string s) : m_value(std::move(s)) {}
  explicit JsonValue(JsonList l) : m_value(std::make_shared<JsonList>(std::move(l))) {}
  explicit JsonValue(JsonObject o) : m_value(std::make_shared<JsonObject>(std::move(o))) {}

  Kind GetKind() const { return static_cast<Kind>(m_value.index()); }
  bool IsNull() const { return GetKind() == Kind::Null; }
  bool IsList() const { return GetKind() == Kind::List; }
  bool IsObject() const { return GetKind() == Kind::Object; }

  /// The map of an object; throws JsonError for another kind.
  const JsonObject& AsObject() const;
  /// The list of an array; throws JsonError for another kind.
  const JsonList& AsList() const;
  /// An object has the key (false for another kind).
  bool Has(std::string_view key) const;
  /// The object's member; throws JsonError when this is no object or the key is missing.
  const JsonValue& At(std::string_view key) const;
  /// The list's element; throws JsonError when this is no list or i is out of range.
  const JsonValue& At(size_t i) const;
  /// Elements of a list; throws JsonError for another kind.
  size_t Size() const { return AsList().size(); }

  /// The typed value; each throws JsonError for another kind.
  bool GetBool() const;
  int64_t GetInt() const;
  double GetDouble() const;
  const std::string& GetString() const;

  /// The value as text for a later parse: an integer as its digits, a double as its
  /// shortest round-trip text ("5", "-12", "5.5", "1e+21"), a string unchanged; null
  /// gives "" and a bool "True"/"False", which no number parse accepts.
  std::string ToText() const;

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, std::shared_ptr<const JsonList>,
               std::shared_ptr<const JsonObject>>
      m_value;
};

class Json {
 public:
  /// Reads JSON text; none (nullopt) when the text is not valid JSON. A number whose text
  /// has none of ".", "e", "E" is an integer; one beyond the 64-bit range is read as a double.
  static std::optional<JsonValue> Read(std::string_view text);
};

/// A JSON document whose objects keep member order.
class JsonDoc {
 public:
  /// null.
  JsonDoc() = default;
  /// An integer value.
  explicit JsonDoc(int value) : m_json(value) {}
  /// A string value.
  explicit JsonDoc(std::string value) : m_json(std::move(value)) {}

  /// Parses text; throws JsonError naming the fault when it is not valid JSON.
  static JsonDoc Parse(std::string_view text);
  /// An empty object.
  static JsonDoc MakeObject();

  /// Compact text, members in document order.
  std::string ToJson() const { return m_json.dump(); }

  bool IsObject() const { return m_json.is_object(); }
  bool IsArray() const { return m_json.is_array(); }
  /// The object has a member of that name (false for another kind).
  bool Has(std::string_view name) const;
  /// The member's value; throws JsonError when missing or when this is no object.
  JsonDoc operator[](std::string_view name) const;
  /// Replaces the member in place, or appends it at the end; throws JsonError when this is
  /// neither an object nor null (null becomes an object).
  void Set(std::string_view name, const JsonDoc& value);
  /// The array's element i; throws JsonError for another kind or out of range.
  JsonDoc At(size_t i) const;
  /// The value of the object's i-th member in document order; throws JsonError likewise.
  JsonDoc MemberAt(size_t i) const;
  /// The name of the object's i-th member.
  std::string NameAt(size_t i) const;
  /// Elements of an array or members of an object; throws JsonError for another kind.
  size_t Count() const;

  /// The value as a 32-bit integer; throws JsonError for another kind or outside int32.
  int ToInt32() const;
  /// The string value; throws JsonError for another kind.
  std::string ToString() const;

  const nlohmann::ordered_json& Raw() const { return m_json; }

 private:
  explicit JsonDoc(nlohmann::ordered_json j) : m_json(std::move(j)) {}
  nlohmann::ordered_json m_json;
};

/// Memory for documents read and dropped within one read of a file that may read others
/// while it runs (a template naming nested templates): a bump arena of this thread, taken
/// in order and given back all at once when the outermost Scope ends. A document made in
/// it must not outlive that Scope.
class JsonArena {
 public:
  class Scope {
   public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };
  static void* Allocate(size_t bytes, size_t align);
};

/// A stateless allocator over the thread's JsonArena; freeing is left to the Scope.
template <class T>
struct JsonArenaAllocator {
  using value_type = T;
  JsonArenaAllocator() = default;
  template <class U>
  JsonArenaAllocator(const JsonArenaAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(JsonArena::Allocate(n * sizeof(T), alignof(T))); }
  void deallocate(T*, size_t) {}
  template <class U>
  bool operator==(const JsonArenaAllocator<U>&) const { return true; }
};

/// A bare document whose objects, arrays and map nodes live in the JsonArena (strings keep
/// the heap: a reader hands them out as std::string).
using ArenaJson = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, double,
                                       JsonArenaAllocator>;

/// The one wording of a fault found while reading a data file.
class JsonFault {
 public:
  enum class Form {
    AtPointer,  ///< "<file> at <pointer>: <what>", "/" for the whole document
    InFile,     ///< "<file>: <what>", for a file read as one setting
    Subject,    ///< "<place> <what>", "<what>" for the whole document; no file named
    Own,        ///< "<what>" alone: the reader names the place in its own words
  };
  /// How a place reads in a fault: the JSON pointer "/a/0/b", or its steps quoted,
  /// "\"a\"/\"0\"/\"b\"".
  enum class Places { Pointer, Quoted };

  static std::string Text(Form form, std::string_view file, std::string_view place, std::string_view what);
  /// The JSON pointer of member `key` or element `index` of the value at `pointer`.
  static std::string Child(std::string_view pointer, std::string_view key);
  static std::string Child(std::string_view pointer, size_t index);
  /// A JSON pointer in the `places` form.
  static std::string Place(std::string_view pointer, Places places);
};

/// A value of a data file that is not what its reader expects.
class JsonReadError : public JsonError {
 public:
  JsonReadError(std::string file, std::string pointer, std::string what, const std::string& text)
      : JsonError(text), m_file(std::move(file)), m_pointer(std::move(pointer)), m_what(std::move(what)) {}
  const std::string& File() const { return m_file; }
  /// The JSON pointer of the value, "" for the whole document.
  const std::string& Pointer() const { return m_pointer; }
  /// What was expected there, without the place.
  const std::string& Expected() const { return m_what; }

 private:
  std::string m_file;
  std::string m_pointer;
  std::string m_what;
};

/// The file a JsonReader walks: its name as faults give it, their form, and what a fault
/// throws (JsonReadError unless `raise` says otherwise; it must not return).
struct JsonSource {
  using Raise = void (*)(const JsonSource& source, const std::string& pointer, const std::string& what);
  std::string file;
  JsonFault::Form form = JsonFault::Form::AtPointer;
  JsonFault::Places places = JsonFault::Places::Pointer;
  Raise raise = nullptr;

  /// The fault's text.
  std::string Text(const std::string& pointer, const std::string& what) const;
  /// Throws the fault.
  [[noreturn]] void Fail(const std::string& pointer, const std::string& what) const;
};

/// A value of a parsed data file and where it stands in the file. Every accessor either
/// gives what was asked or throws through the source, at this value's pointer (a missing
/// member at its object's); `what` replaces the standard wording where a reader has its own.
/// The document and the source must outlive the reader. A reader keeps the value it was made
/// on as its root and works its pointer out from there only when asked (a fault, Pointer()),
/// so walking a file that has no fault builds no text.
template <class J>
class BasicJsonReader {
 public:
  using Kind = JsonValue::Kind;

  BasicJsonReader(const J& value, const JsonSource& source, std::string pointer = "")
      : m_value(&value), m_root(&value), m_source(&source), m_base(std::move(pointer)) {}

  const J& Value() const { return *m_value; }
  const JsonSource& Source() const { return *m_source; }
  /// The value's JSON pointer: the one the root reader was given, then the steps from its
  /// value down to this one.
  std::string Pointer() const;

  /// The value's kind; an integer past the 64-bit signed range counts as Double.
  Kind GetKind() const;
  bool IsNull() const { return GetKind() == Kind::Null; }
  bool IsBool() const { return GetKind() == Kind::Bool; }
  bool IsWhole() const { return GetKind() == Kind::Int; }
  /// Written as an integer, even one past the 64-bit range (never so for a JsonValue).
  bool IsIntegerOfAnySize() const;
  bool IsNumber() const { return IsWhole() || GetKind() == Kind::Double; }
  bool IsString() const { return GetKind() == Kind::String; }
  bool IsArray() const { return GetKind() == Kind::List; }
  bool IsObject() const { return GetKind() == Kind::Object; }
  /// "null", "a boolean", "an integer", "a number", "a string", "an array", "an object".
  const char* KindName() const;

  /// Throws `what` here unless `ok`.
  void Expect(bool ok, std::string_view what) const {
    if (!ok) Fail(what);
  }
  [[noreturn]] void Fail(std::string_view what) const { m_source->Fail(Pointer(), std::string(what)); }
  /// The fault's text without throwing, for a reader that logs and goes on.
  std::string Fault(std::string_view what) const { return m_source->Text(Pointer(), std::string(what)); }

  /// This value, checked to be an object / an array.
  const BasicJsonReader& Object(std::string_view what = "expected an object") const;
  const BasicJsonReader& Array(std::string_view what = "expected an array") const;

  /// The object has the member (false for another kind).
  bool Has(std::string_view key) const;
  /// A required member; missing is `what` (standard: missing "key") at this object.
  BasicJsonReader Member(std::string_view key, std::string_view what = "") const;
  /// A member that may be absent.
  std::optional<BasicJsonReader> Optional(std::string_view key) const;
  /// An object's members in document order.
  std::vector<std::pair<std::string, BasicJsonReader>> Members(std::string_view what = "expected an object") const;

  /// Elements of an array.
  size_t Size(std::string_view what = "expected an array") const;
  /// Element i of an array; out of range is a fault at this array.
  BasicJsonReader Element(size_t i) const;
  /// Every element of an array, in order.
  std::vector<BasicJsonReader> Elements(std::string_view what = "expected an array") const;

  bool Bool(std::string_view what = "expected true or false") const;
  const std::string& String(std::string_view what = "expected a string") const;
  /// A whole number written as one (no "." or exponent) in [min, max].
  int64_t Whole(int64_t min, int64_t max, std::string_view what = "expected an integer") const;
  /// An unsigned whole number, all of 0..2^64-1.
  uint64_t Unsigned(std::string_view what = "expected a non-negative integer") const;
  /// Any number in [min, max].
  double Number(double min, double max, std::string_view what = "expected a number") const;
  /// Any number, as a finite float; one beyond float range is `range`.
  float Float(std::string_view what = "expected a number",
              std::string_view range = "number out of range of a float") const;

 private:
  /// A value below `from`'s, in the same document.
  BasicJsonReader(const J& value, const BasicJsonReader& from)
      : m_value(&value), m_root(from.m_root), m_source(from.m_source), m_base(from.m_base) {}

  const J* m_value;
  const J* m_root;
  const JsonSource* m_source;
  std::string m_base;
};

/// The reader of a bare document, of a JsonValue and of a JsonDoc's tree.
using JsonReader = BasicJsonReader<nlohmann::json>;
using JsonValueReader = BasicJsonReader<JsonValue>;
using JsonDocReader = BasicJsonReader<nlohmann::ordered_json>;
using ArenaJsonReader = BasicJsonReader<ArenaJson>;

extern template class BasicJsonReader<nlohmann::json>;
extern template class BasicJsonReader<nlohmann::ordered_json>;
extern template class BasicJsonReader<JsonValue>;
extern template class BasicJsonReader<ArenaJson>;

}  // namespace rt
