#include "rt/data/Json.h"

#include <limits>

#include "rt/data/Text.h"

namespace rt {

namespace {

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

JsonValue Convert(const nlohmann::json& j) {
  using T = nlohmann::json::value_t;
  switch (j.type()) {
    case T::null: return JsonValue();
    case T::boolean: return JsonValue(j.get<bool>());
    case T::number_integer: return JsonValue(j.get<int64_t>());
    case T::number_unsigned: {
      uint64_t u = j.get<uint64_t>();
      if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return JsonValue(static_cast<int64_t>(u));
      return JsonValue(static_cast<double>(u));  // beyond int64: kept as a number, never wrapped
    }
    case T::number_float: return JsonValue(j.get<double>());
    case T::string: return JsonValue(j.get<std::string>());
    case T::array: {
      JsonList list;
      list.reserve(j.size());
      for (const auto& e : j) list.push_back(Convert(e));
      return JsonValue(std::move(list));
    }
    case T::object: {
      JsonObject obj;
      for (auto it = j.begin(); it != j.end(); ++it) obj.insert_or_assign(it.key(), Convert(it.value()));
      return JsonValue(std::move(obj));
    }
    default: return JsonValue();
  }
}

}  // namespace

const JsonObject& JsonValue::AsObject() const {
  if (GetKind() != Kind::Object) throw JsonError(std::string("expected an object, found ") + KindName(GetKind()));
  return *std::get<std::shared_ptr<const JsonObject>>(m_value);
}

const JsonList& JsonValue::AsList() const {
  if (GetKind() != Kind::List) throw JsonError(std::string("expected a list, found ") + KindName(GetKind()));
  return *std::get<std::shared_ptr<const JsonList>>(m_value);
}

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

std::optional<JsonValue> Json::Read(std::string_view text) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return Convert(j);
}

JsonDoc JsonDoc::Parse(std::string_view text) {
  try {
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

}  // namespace rt
