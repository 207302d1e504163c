/*
 * Reads JSON into several value models and offers checked access to them. Json::Read feeds parser
 * events to a builder that makes JsonValue trees, while JsonDoc wraps a document that keeps its
 * member order. A per-thread arena supplies memory that is given back when the outermost scope
 * ends. The reader template puts the same checks over the supported models through the Model
 * adapters, and it works out the place of a value only when asked, by searching from the root.
 * Failures are worded by JsonFault and thrown through JsonSource.
 */
#include "rt/data/Json.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "rt/data/Text.h"

namespace rt {

namespace {

// The names carry their article so they fit straight into a message such as "expected a list,
// found a string".
const char* KindName(JsonValue::Kind k) {
  switch (k) {
    case JsonValue::Kind::Null: return "null";
    case JsonValue::Kind::Bool: return "a bool";
    case JsonValue::Kind::Int: return "an integer";
    case JsonValue::Kind::Double: return "a number";
    case JsonValue::Kind::String: return "a string";
    case JsonValue::Kind::List: return "a list";
    case JsonValue::Kind::Object: return "an object";
  }
  return "?";
}

}  // namespace

// The reference points into data held by a shared pointer, so some value that shares it must stay
// alive while it is used.
const JsonObject& JsonValue::AsObject() const {
  if (GetKind() != Kind::Object) throw JsonError(std::string("expected an object, found ") + KindName(GetKind()));
  return *std::get<std::shared_ptr<const JsonObject>>(m_value);
}

const JsonList& JsonValue::AsList() const {
  if (GetKind() != Kind::List) throw JsonError(std::string("expected a list, found ") + KindName(GetKind()));
  return *std::get<std::shared_ptr<const JsonList>>(m_value);
}

// Answers false for a value that is no object, where At would throw.
bool JsonValue::Has(std::string_view key) const {
  if (GetKind() != Kind::Object) return false;
  const JsonObject& o = AsObject();
  return o.find(key) != o.end();
}

const JsonValue& JsonValue::At(std::string_view key) const {
  const JsonObject& o = AsObject();
  auto it = o.find(key);
  if (it == o.end()) throw JsonError("missing key \"" + std::string(key) + "\"");
  return it->second;
}

const JsonValue& JsonValue::At(size_t i) const {
  const JsonList& l = AsList();
  if (i >= l.size()) throw JsonError("index " + std::to_string(i) + " out of range (size " + std::to_string(l.size()) + ")");
  return l[i];
}

bool JsonValue::GetBool() const {
  if (GetKind() != Kind::Bool) throw JsonError(std::string("expected a bool, found ") + KindName(GetKind()));
  return std::get<bool>(m_value);
}

// Strict: a number stored as a double is refused, even when it is whole, such as 3.0.
int64_t JsonValue::GetInt() const {
  if (GetKind() != Kind::Int) throw JsonError(std::string("expected an integer, found ") + KindName(GetKind()));
  return std::get<int64_t>(m_value);
}

double JsonValue::GetDouble() const {
  // Integers are accepted too. Beyond 2^53 a double cannot hold every integer, so 9007199254740993
  // comes back as 9007199254740992.
  if (GetKind() == Kind::Int) return static_cast<double>(std::get<int64_t>(m_value));
  if (GetKind() != Kind::Double) throw JsonError(std::string("expected a number, found ") + KindName(GetKind()));
  return std::get<double>(m_value);
}

const std::string& JsonValue::GetString() const {
  if (GetKind() != Kind::String) throw JsonError(std::string("expected a string, found ") + KindName(GetKind()));
  return std::get<std::string>(m_value);
}

// Null becomes empty text, and lists and objects throw.
std::string JsonValue::ToText() const {
  switch (GetKind()) {
    case Kind::Null: return "";
    case Kind::Bool: return Text::Of(std::get<bool>(m_value));
    case Kind::Int: return std::to_string(std::get<int64_t>(m_value));
    case Kind::Double: return Text::Of(std::get<double>(m_value));
    case Kind::String: return std::get<std::string>(m_value);
    default: throw JsonError(std::string("cannot turn ") + KindName(GetKind()) + " into text");
  }
}

namespace {

// Builds the values straight from the parser's events: no document of nlohmann's in
// between to build, copy from and free (the level list is read before the first frame).
// An unsigned number beyond int64 is kept as a double, never wrapped; of a key given twice
// the last value holds.
class ValueBuilder {
 public:
  using Json = nlohmann::json;

  bool null() { return Put(JsonValue()); }
  bool boolean(bool b) { return Put(JsonValue(b)); }
  bool number_integer(Json::number_integer_t i) { return Put(JsonValue(static_cast<int64_t>(i))); }
  // The parser reports integers without a minus sign here, so an ordinary 5 arrives as unsigned
  // and is stored as Int. 9223372036854775807 is the last value kept as an integer; one more
  // becomes a double.
  bool number_unsigned(Json::number_unsigned_t u) {
    if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return Put(JsonValue(static_cast<int64_t>(u)));
    return Put(JsonValue(static_cast<double>(u)));
  }
  bool number_float(Json::number_float_t d, const Json::string_t&) { return Put(JsonValue(static_cast<double>(d))); }
  bool string(Json::string_t& s) { return Put(JsonValue(std::move(s))); }
  bool binary(Json::binary_t&) { return false; }  // no such thing in JSON text
  bool start_object(std::size_t) {
    m_open.push_back(Open{true});
    return true;
  }
  bool key(Json::string_t& k) {
    m_open.back().key = std::move(k);
    return true;
  }
  bool end_object() {
    // The finished object is moved out and its frame popped before Put, which then finds the
    // parent on top of the stack.
    JsonValue v(std::move(m_open.back().object));
    m_open.pop_back();
    return Put(std::move(v));
  }
  bool start_array(std::size_t) {
    m_open.push_back(Open{false});
    return true;
  }
  bool end_array() {
    JsonValue v(std::move(m_open.back().list));
    m_open.pop_back();
    return Put(std::move(v));
  }
  // Returning false ends the parse, so Read gives nothing; the position and the message are
  // dropped.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  std::optional<JsonValue> Take() { return std::move(m_root); }

 private:
  // One container still being filled. It keeps its own pending key, so a nested object cannot
  // overwrite the key its parent is waiting to use.
  struct Open {
    bool isObject = false;
    JsonObject object;
    JsonList list;
    std::string key;
  };

  // Stores a finished value in the innermost open container, or as the root when none is open. For
  // {"a":[1,2]} the numbers go into the list's frame, the closed list goes into the object under
  // "a", and the closed object becomes the root. Returning true tells the parser to carry on.
  bool Put(JsonValue v) {
    if (m_open.empty()) {
      m_root = std::move(v);
    } else if (Open& top = m_open.back(); top.isObject) {
      top.object.insert_or_assign(std::move(top.key), std::move(v));
    } else {
      top.list.push_back(std::move(v));
    }
    return true;
  }

  std::vector<Open> m_open;
  std::optional<JsonValue> m_root;
};

}  // namespace

// Malformed text gives nothing rather than an exception, and so does text left over after the
// first value.
std::optional<JsonValue> Json::Read(std::string_view text) {
  ValueBuilder builder;
  if (!nlohmann::json::sax_parse(text, &builder)) return std::nullopt;
  return builder.Take();
}

JsonDoc JsonDoc::Parse(std::string_view text) {
  try {
    // The ordered variant keeps members as they were written, which gives the positions used by
    // MemberAt and NameAt their meaning.
    return JsonDoc(nlohmann::ordered_json::parse(text));
  } catch (const nlohmann::json::exception& e) {
    throw JsonError(std::string("not valid JSON: ") + e.what());
  }
}

JsonDoc JsonDoc::MakeObject() { return JsonDoc(nlohmann::ordered_json::object()); }

bool JsonDoc::Has(std::string_view name) const { return m_json.is_object() && m_json.contains(name); }

JsonDoc JsonDoc::operator[](std::string_view name) const {
  if (!m_json.is_object()) throw JsonError("member \"" + std::string(name) + "\" asked of a value that is no object");
  auto it = m_json.find(name);
  if (it == m_json.end()) throw JsonError("missing member \"" + std::string(name) + "\"");
  return JsonDoc(*it);
}

// A null value turns into an object on its first Set. Setting an existing name replaces the value
// and keeps its position.
void JsonDoc::Set(std::string_view name, const JsonDoc& value) {
  if (!m_json.is_object() && !m_json.is_null())
    throw JsonError("member \"" + std::string(name) + "\" set on a value that is no object");
  m_json[std::string(name)] = value.m_json;
}

JsonDoc JsonDoc::At(size_t i) const {
  if (!m_json.is_array()) throw JsonError("element asked of a value that is no array");
  if (i >= m_json.size()) throw JsonError("index " + std::to_string(i) + " out of range (size " + std::to_string(m_json.size()) + ")");
  return JsonDoc(m_json[i]);
}

// Pairs with NameAt: the same position gives the value here and its name there.
JsonDoc JsonDoc::MemberAt(size_t i) const {
  if (!m_json.is_object()) throw JsonError("member asked by position of a value that is no object");
  if (i >= m_json.size()) throw JsonError("member " + std::to_string(i) + " out of range (size " + std::to_string(m_json.size()) + ")");
  auto it = m_json.begin();
  std::advance(it, static_cast<std::ptrdiff_t>(i));
  return JsonDoc(*it);
}

std::string JsonDoc::NameAt(size_t i) const {
  if (!m_json.is_object() || i >= m_json.size()) throw JsonError("member " + std::to_string(i) + " out of range");
  auto it = m_json.begin();
  std::advance(it, static_cast<std::ptrdiff_t>(i));
  return it.key();
}

size_t JsonDoc::Count() const {
  if (!m_json.is_array() && !m_json.is_object()) throw JsonError("count asked of a value that is neither array nor object");
  return m_json.size();
}

int JsonDoc::ToInt32() const {
  // True for signed and unsigned integers alike, but not for 1.0. The unsigned ones are read as
  // such, so 18446744073709551615 is refused instead of turning into -1.
  if (m_json.is_number_integer()) {
    if (m_json.is_number_unsigned()) {
      uint64_t u = m_json.get<uint64_t>();
      if (u <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return static_cast<int>(u);
    } else {
      int64_t v = m_json.get<int64_t>();
      if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) return static_cast<int>(v);
    }
    throw JsonError("integer outside the 32-bit range: " + m_json.dump());
  }
  throw JsonError("expected an integer, found " + std::string(m_json.type_name()) + ": " + m_json.dump());
}

std::string JsonDoc::ToString() const {
  if (!m_json.is_string()) throw JsonError("expected a string, found " + std::string(m_json.type_name()));
  return m_json.get<std::string>();
}

// --- The documents' arena ------------------------------------------------------------------

namespace {

// Blocks taken in order; the last one is kept between reads, so a read that fits in it
// asks the heap for nothing.
struct Arena {
  static constexpr size_t kBlock = 64 * 1024;
  // Header at the front of each heap allocation; the memory handed out follows it.
  struct Block {
    Block* next;
    size_t size;
  };
  Block* blocks = nullptr;
  char* at = nullptr;
  char* end = nullptr;
  // Number of scopes open on this thread.
  int depth = 0;

  // Hands out the next aligned piece of the newest block. There is no way to give back a single
  // piece; Release takes back the lot.
  void* Allocate(size_t bytes, size_t align) {
    char* p = Align(at, align);
    if (p == nullptr || bytes > static_cast<size_t>(end - p)) {
      // The extra alignment bytes cover the worst padding, so the request is sure to fit the new
      // block. What was left of the old block stays unused until Release.
      Grow(bytes + align);
      p = Align(at, align);
    }
    at = p + bytes;
    return p;
  }
  static char* Align(char* p, size_t align) {
    if (p == nullptr) return nullptr;
    const auto u = reinterpret_cast<uintptr_t>(p);
    // For an address of 13 and an alignment of 8 the padding is 3, giving 16. The outer remainder
    // makes it 0 rather than 8 when the address is already aligned.
    return p + ((align - u % align) % align);
  }
  void Grow(size_t need) {
    // A request too large for a standard block gets one of its own size, header included.
    const size_t size = std::max(kBlock, need + sizeof(Block));
    auto* b = static_cast<Block*>(::operator new(size));
    b->next = blocks;
    b->size = size;
    blocks = b;
    at = reinterpret_cast<char*>(b + 1);
    end = reinterpret_cast<char*>(b) + size;
  }
  // Gives back every block but the first made of those still held, which is reused.
  void Release() {
    while (blocks != nullptr && blocks->next != nullptr) {
      Block* b = blocks;
      blocks = b->next;
      ::operator delete(b);
    }
    // Rewinds to just behind the header of the block that was kept, so everything handed out
    // before is invalid from here on.
    at = blocks ? reinterpret_cast<char*>(blocks + 1) : nullptr;
    end = blocks ? reinterpret_cast<char*>(blocks) + blocks->size : nullptr;
  }
  ~Arena() {
    Release();
    ::operator delete(blocks);
  }
};

// One arena per thread, so allocating takes no lock.
thread_local Arena t_arena;

}  // namespace

JsonArena::Scope::Scope() { ++t_arena.depth; }

JsonArena::Scope::~Scope() {
  // Nested scopes share the arena: closing an inner one takes the depth from 2 to 1 and frees
  // nothing. A document in the arena must not be used once the outermost scope has ended.
  if (--t_arena.depth == 0) t_arena.Release();
}

// Memory taken with no scope open stays until the next outermost scope on this thread ends.
void* JsonArena::Allocate(size_t bytes, size_t align) { return t_arena.Allocate(bytes, align); }

// --- Reading data files -------------------------------------------------------------------

std::string JsonFault::Text(Form form, std::string_view file, std::string_view place, std::string_view what) {
  switch (form) {
    case Form::AtPointer:
      // An empty pointer means the root and is shown as "/", for example "cars.json at /: expected
      // a list".
      return std::string(file) + " at " + (place.empty() ? std::string("/") : std::string(place)) + ": " +
             std::string(what);
    case Form::InFile: return std::string(file) + ": " + std::string(what);
    case Form::Subject: return place.empty() ? std::string(what) : std::string(place) + " " + std::string(what);
    case Form::Own: break;
  }
  return std::string(what);
}

// Appends one step to a JSON pointer. Slashes and tildes in the key are escaped so they cannot be
// taken for separators: the key "a/b~c" becomes "/a~1b~0c".
std::string JsonFault::Child(std::string_view pointer, std::string_view key) {
  std::string out(pointer);
  out += '/';
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

std::string JsonFault::Child(std::string_view pointer, size_t index) {
  return std::string(pointer) + "/" + std::to_string(index);
}

std::string JsonFault::Place(std::string_view pointer, Places places) {
  if (places == Places::Pointer) return std::string(pointer);
  // Quoted: each step between quotes, with its name unescaped.
  std::string out;
  // Starts behind the leading slash. For "/cars/0/a~1b" the result is "cars"/"0"/"a/b", quotes
  // included. The end itself is allowed as a start, so a pointer ending in a slash still yields
  // its last, empty name; an empty pointer gives empty text.
  for (size_t start = 1; start <= pointer.size() && !pointer.empty();) {
    size_t slash = pointer.find('/', start);
    if (slash == std::string_view::npos) slash = pointer.size();
    std::string token;
    for (size_t i = start; i < slash; ++i) {
      // A tilde with nothing after it in its step is kept as it stands.
      if (pointer[i] == '~' && i + 1 < slash) {
        token += pointer[i + 1] == '1' ? '/' : '~';
        ++i;
      } else {
        token += pointer[i];
      }
    }
    out += (out.empty() ? "\"" : "/\"") + token + "\"";
    start = slash + 1;
  }
  return out;
}

std::string JsonSource::Text(const std::string& pointer, const std::string& what) const {
  return JsonFault::Text(form, file, JsonFault::Place(pointer, places), what);
}

// Does not return: the hook may throw an error of its own, and if it comes back the standard error
// is thrown. Code after a call relies on this, as Member does when it uses its result.
void JsonSource::Fail(const std::string& pointer, const std::string& what) const {
  if (raise) raise(*this, pointer, what);
  throw JsonReadError(file, pointer, what, Text(pointer, what));
}

namespace {

// The few questions the reader asks of each value model.
template <class J>
struct Model {
  using Kind = JsonValue::Kind;
  static Kind KindOf(const J& j) {
    using T = typename J::value_t;
    switch (j.type()) {
      case T::null: return Kind::Null;
      case T::boolean: return Kind::Bool;
      case T::number_integer: return Kind::Int;
      case T::number_unsigned:
        // Unsigned numbers beyond the signed range count as Double, the same choice the value
        // builder makes, so a text has the same kinds in each model.
        return j.template get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? Kind::Int
                                                                                                     : Kind::Double;
      case T::number_float: return Kind::Double;
      case T::string: return Kind::String;
      case T::array: return Kind::List;
      case T::object: return Kind::Object;
      default: return Kind::Null;
    }
  }
  // Null stands for a missing key. Callers check for an object first, since the JsonValue version
  // throws on anything else.
  static const J* Find(const J& j, std::string_view key) {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
  }
  static size_t Size(const J& j) { return j.size(); }
  static const J& Element(const J& j, size_t i) { return j[i]; }
  template <class Fn>
  static void ForEach(const J& j, Fn fn) {
    for (auto it = j.begin(); it != j.end(); ++it) fn(it.key(), it.value());
  }
  // Appends the steps from `j` down to `target` to `path`; false when it is not below `j`.
  static bool PathTo(const J& j, const J* target, std::string& path) {
    // Compares addresses, not contents, since equal values can occur in several places.
    if (&j == target) return true;
    const size_t mark = path.size();
    if (j.is_object()) {
      for (auto it = j.begin(); it != j.end(); ++it) {
        path = JsonFault::Child(path, it.key());
        if (PathTo(it.value(), target, path)) return true;
        // Undoes the step just tried. Looking for the second element of "a", the path grows to
        // "/a/0", is cut back to "/a" and then becomes "/a/1".
        path.resize(mark);
      }
    } else if (j.is_array()) {
      for (size_t i = 0; i < j.size(); ++i) {
        path = JsonFault::Child(path, i);
        if (PathTo(j[i], target, path)) return true;
        path.resize(mark);
      }
    }
    return false;
  }
  static bool GetBool(const J& j) { return j.template get<bool>(); }
  // A reference into the document, valid as long as the document is.
  static const std::string& GetString(const J& j) { return j.template get_ref<const std::string&>(); }
  static int64_t GetInt(const J& j) { return j.template get<int64_t>(); }
  static bool IsUnsigned(const J& j) { return j.is_number_unsigned(); }
  // Also true for integers beyond the signed range, which KindOf reports as Double.
  static bool IsInteger(const J& j) { return j.is_number_integer(); }
  static uint64_t GetUnsigned(const J& j) { return j.template get<uint64_t>(); }
  static double GetDouble(const J& j) { return j.template get<double>(); }
};

template <>
struct Model<JsonValue> {
  using Kind = JsonValue::Kind;
  static Kind KindOf(const JsonValue& j) { return j.GetKind(); }
  static const JsonValue* Find(const JsonValue& j, std::string_view key) {
    const JsonObject& o = j.AsObject();
    auto it = o.find(key);
    return it == o.end() ? nullptr : &it->second;
  }
  static size_t Size(const JsonValue& j) { return j.IsObject() ? j.AsObject().size() : j.AsList().size(); }
  static const JsonValue& Element(const JsonValue& j, size_t i) { return j.AsList()[i]; }
  template <class Fn>
  static void ForEach(const JsonValue& j, Fn fn) {
    for (const auto& [key, value] : j.AsObject()) fn(key, value);
  }
  // A parsed tree holds each value once; of a list or map shared by copies, the first place.
  static bool PathTo(const JsonValue& j, const JsonValue* target, std::string& path) {
    if (&j == target) return true;
    const size_t mark = path.size();
    if (j.IsObject()) {
      for (const auto& [key, value] : j.AsObject()) {
        path = JsonFault::Child(path, key);
        if (PathTo(value, target, path)) return true;
        path.resize(mark);
      }
    } else if (j.IsList()) {
      const JsonList& list = j.AsList();
      for (size_t i = 0; i < list.size(); ++i) {
        path = JsonFault::Child(path, i);
        if (PathTo(list[i], target, path)) return true;
        path.resize(mark);
      }
    }
    return false;
  }
  static bool GetBool(const JsonValue& j) { return j.GetBool(); }
  static const std::string& GetString(const JsonValue& j) { return j.GetString(); }
  static int64_t GetInt(const JsonValue& j) { return j.GetInt(); }
  // Numbers above the signed range were stored as doubles when read, so in this model the range
  // ends at 2^63-1.
  static bool IsUnsigned(const JsonValue& j) { return j.GetKind() == Kind::Int && j.GetInt() >= 0; }
  static bool IsInteger(const JsonValue& j) { return j.GetKind() == Kind::Int; }
  static uint64_t GetUnsigned(const JsonValue& j) { return static_cast<uint64_t>(j.GetInt()); }
  static double GetDouble(const JsonValue& j) { return j.GetDouble(); }
};

}  // namespace

// A reader carries no path of its own; it is found by searching the tree from the root, a cost
// that grows with the document. The base pointer is put in front, and stands alone when the value
// is the root or is not found below it.
template <class J>
std::string BasicJsonReader<J>::Pointer() const {
  std::string path = m_base;
  if (m_value != m_root && !Model<J>::PathTo(*m_root, m_value, path)) return m_base;
  return path;
}

template <class J>
JsonValue::Kind BasicJsonReader<J>::GetKind() const {
  return Model<J>::KindOf(*m_value);
}

template <class J>
bool BasicJsonReader<J>::IsIntegerOfAnySize() const {
  return Model<J>::IsInteger(*m_value);
}

// Worded apart from the JsonValue messages: "a boolean" and "an array" here, "a bool" and "a list"
// there.
template <class J>
const char* BasicJsonReader<J>::KindName() const {
  switch (GetKind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return "a boolean";
    case Kind::Int: return "an integer";
    case Kind::Double: return "a number";
    case Kind::String: return "a string";
    case Kind::List: return "an array";
    case Kind::Object: return "an object";
  }
  return "a value";
}

// Returns the reader itself, so a check can be chained with the access that follows.
template <class J>
const BasicJsonReader<J>& BasicJsonReader<J>::Object(std::string_view what) const {
  Expect(IsObject(), what);
  return *this;
}

template <class J>
const BasicJsonReader<J>& BasicJsonReader<J>::Array(std::string_view what) const {
  Expect(IsArray(), what);
  return *this;
}

template <class J>
bool BasicJsonReader<J>::Has(std::string_view key) const {
  // The kind is tested first because looking up a key in a JsonValue that is no object would
  // throw.
  return IsObject() && Model<J>::Find(*m_value, key) != nullptr;
}

// A value that is no object is reported like a missing member. Without a text from the caller, the
// message names the key.
template <class J>
BasicJsonReader<J> BasicJsonReader<J>::Member(std::string_view key, std::string_view what) const {
  std::optional<BasicJsonReader> member = Optional(key);
  if (!member) {
    if (what.empty()) Fail("missing \"" + std::string(key) + "\"");
    Fail(what);
  }
  return *member;
}

// Gives nothing both for a missing key and for a value that is no object, without raising an
// error. A member that is present but null is still returned.
template <class J>
std::optional<BasicJsonReader<J>> BasicJsonReader<J>::Optional(std::string_view key) const {
  if (!IsObject()) return std::nullopt;
  const J* member = Model<J>::Find(*m_value, key);
  if (!member) return std::nullopt;
  return BasicJsonReader(*member, *this);
}

// The order is the model's own: as written for ordered_json, sorted by key for nlohmann::json.
// Keys are copied, but the readers point into the tree, which must outlive them.
template <class J>
std::vector<std::pair<std::string, BasicJsonReader<J>>> BasicJsonReader<J>::Members(std::string_view what) const {
  Object(what);
  std::vector<std::pair<std::string, BasicJsonReader>> out;
  out.reserve(Model<J>::Size(*m_value));
  Model<J>::ForEach(*m_value, [&](const std::string& key, const J& value) {
    out.emplace_back(key, BasicJsonReader(value, *this));
  });
  return out;
}

template <class J>
size_t BasicJsonReader<J>::Size(std::string_view what) const {
  Array(what);
  return Model<J>::Size(*m_value);
}

template <class J>
BasicJsonReader<J> BasicJsonReader<J>::Element(size_t i) const {
  const size_t size = Size();
  if (i >= size) Fail("index " + std::to_string(i) + " out of range (size " + std::to_string(size) + ")");
  return BasicJsonReader(Model<J>::Element(*m_value, i), *this);
}

template <class J>
std::vector<BasicJsonReader<J>> BasicJsonReader<J>::Elements(std::string_view what) const {
  const size_t size = Size(what);
  std::vector<BasicJsonReader> out;
  out.reserve(size);
  // The size was checked once above, so the elements are taken directly instead of through
  // Element, which would check it for each one.
  for (size_t i = 0; i < size; ++i)
    out.push_back(BasicJsonReader(Model<J>::Element(*m_value, i), *this));
  return out;
}

template <class J>
bool BasicJsonReader<J>::Bool(std::string_view what) const {
  Expect(IsBool(), what);
  return Model<J>::GetBool(*m_value);
}

template <class J>
const std::string& BasicJsonReader<J>::String(std::string_view what) const {
  Expect(IsString(), what);
  return Model<J>::GetString(*m_value);
}

// Both limits are included: with 0 and 255, 255 passes and 256 fails. A wrong kind and a value out
// of range give the same message.
template <class J>
int64_t BasicJsonReader<J>::Whole(int64_t min, int64_t max, std::string_view what) const {
  Expect(IsWhole(), what);
  const int64_t v = Model<J>::GetInt(*m_value);
  Expect(v >= min && v <= max, what);
  return v;
}

template <class J>
uint64_t BasicJsonReader<J>::Unsigned(std::string_view what) const {
  // Past the signed range too: all of 0..2^64-1.
  Expect(Model<J>::IsUnsigned(*m_value), what);
  return Model<J>::GetUnsigned(*m_value);
}

template <class J>
double BasicJsonReader<J>::Number(double min, double max, std::string_view what) const {
  Expect(IsNumber(), what);
  const double v = Model<J>::GetDouble(*m_value);
  // Written so that a NaN fails, as it compares false with both limits.
  Expect(v >= min && v <= max, what);
  return v;
}

// Takes two texts, one for a value that is no number and one for a number too large for a float:
// 1e39 is a fine double but becomes infinity here. A tiny number such as 1e-50 becomes 0 and
// passes.
template <class J>
float BasicJsonReader<J>::Float(std::string_view what, std::string_view range) const {
  Expect(IsNumber(), what);
  const float f = static_cast<float>(Model<J>::GetDouble(*m_value));
  Expect(std::isfinite(f), range);
  return f;
}

// The template's bodies live in this source file, so the value models used elsewhere have to be
// instantiated here. Another model needs its own line, plus a Model specialization if it does not
// share nlohmann's interface; without the line its users fail to link.
template class BasicJsonReader<nlohmann::json>;
template class BasicJsonReader<nlohmann::ordered_json>;
template class BasicJsonReader<JsonValue>;
template class BasicJsonReader<ArenaJson>;

}  // namespace rt
