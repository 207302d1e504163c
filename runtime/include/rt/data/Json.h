#pragma once
// Two views of JSON text. JsonValue is the dictionary reader of configuration: maps,
// lists, strings, and numbers kept as 64-bit integers or doubles by how their text is
// written. JsonDoc is the document model of save records: objects keep their members in
// the order they were first added, and are written back compactly in that order.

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

}  // namespace rt
