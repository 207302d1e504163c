#include "rt/data/Template.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <nlohmann/json.hpp>
#include <variant>

#include "rt/core/ComponentType.h"
#include "rt/core/Event.h"
#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"

namespace rt {

using json = nlohmann::json;

namespace {

std::string Where(const std::string& jsonPath) { return jsonPath.empty() ? "/" : jsonPath; }

std::string PointerToken(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

std::string Child(const std::string& path, std::string_view key) { return path + "/" + PointerToken(key); }
std::string Child(const std::string& path, size_t index) { return path + "/" + std::to_string(index); }

const char* JsonKindName(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "an integer";
    case json::value_t::number_float: return "a number";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "a value";
  }
}

}  // namespace

TemplateError::TemplateError(std::string file, std::string jsonPath, const std::string& message)
    : std::runtime_error(file + " at " + Where(jsonPath) + ": " + message),
      m_file(std::move(file)),
      m_jsonPath(std::move(jsonPath)) {}

// A checked template: its objects flattened in pre-order (parents before children), each
// field value already converted, each reference already resolved to a node index.
struct Template::Impl {
  struct EventTarget {
    int node = -1;
    const ComponentType* type = nullptr;
    std::string operation;
  };
  struct Value {
    FieldKind kind = FieldKind::Int;
    bool b = false;
    int i = 0;
    float f = 0;
    std::string s;
    Vector4 v{0, 0, 0, 0};
    Color color;
    int node = -1;  // references: -1 is none
    std::vector<EventTarget> events;
    std::vector<Value> elements;
  };
  struct FieldValue {
    const FieldDesc* field = nullptr;
    Value value;
  };
  struct ComponentEntry {
    const ComponentType* type = nullptr;
    bool enabled = true;
    std::vector<FieldValue> fields;
  };
  struct Node {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vector3 position{0, 0, 0};
    Quaternion rotation{1, 0, 0, 0};
    Vector3 scale{1, 1, 1};
    int parent = -1;  // index in nodes, or -1 for a root
    bool layerSet = false;     // "layer" written on this node in this file
    bool layerCovers = false;  // ... on an instance, so its whole tree keeps it
    std::vector<ComponentEntry> components;
    int childCount = 0;  // direct children, so building reserves each list once
  };

  std::string file;
  std::vector<Node> nodes;
  std::vector<int> roots;

  /// Creates every object and component, sets fields and binds references; nothing is
  /// awake yet. The objects come back in node order.
  std::vector<GameObject*> Build(Scene& scene, Transform* parent, std::vector<Component*>& made) const;
  /// Counts what Build reserves: children per node and components in all.
  void Count() {
    componentCount = 0;
    for (Node& n : nodes) n.childCount = 0;
    for (const Node& n : nodes) {
      if (n.parent >= 0) ++nodes[static_cast<size_t>(n.parent)].childCount;
      componentCount += n.components.size();
    }
  }
  size_t componentCount = 0;
};

namespace {

using Impl = Template::Impl;

// A reference waiting for the whole file to exist: where it is written, and the path.
struct PendingRef {
  Impl::Value* value = nullptr;
  Impl::EventTarget* event = nullptr;
  int fromRoot = 0;  // node index the path is relative to (template root), or -1 (scene)
  std::string path;
  const ComponentType* needs = nullptr;  // a component of this type must be on the target
  std::string jsonPath;
};

class Parser {
 public:
  Parser(const std::string& file, const TypeRegistry& types, const TemplateLoader& loader)
      : m_file(file), m_types(types), m_loader(loader) {}

  std::unique_ptr<Impl> Template(std::string_view text) {
    json doc = ParseJson(text);
    m_impl->file = m_file;
    Expect(doc.is_object(), "", "a template is one object, got " + std::string(JsonKindName(doc)));
    int root = ParseNode(doc, "", -1, 0);
    m_impl->roots.push_back(root);
    ResolveRefs();
    return std::move(m_impl);
  }

  std::unique_ptr<Impl> Scene(std::string_view text) {
    json doc = ParseJson(text);
    m_impl->file = m_file;
    Expect(doc.is_object(), "", "a scene is an object with \"objects\", got " + std::string(JsonKindName(doc)));
    for (auto it = doc.begin(); it != doc.end(); ++it)
      Expect(it.key() == "objects", Child("", it.key()), "unknown member (a scene has only \"objects\")");
    auto objects = doc.find("objects");
    Expect(objects != doc.end(), "", "missing \"objects\"");
    Expect(objects->is_array(), "/objects", "expected an array of objects");
    for (size_t i = 0; i < objects->size(); ++i) {
      std::string at = Child("/objects", i);
      Expect((*objects)[i].is_object(), at, "expected an object");
      m_impl->roots.push_back(ParseNode((*objects)[i], at, -1, -1));
    }
    ResolveRefs();
    return std::move(m_impl);
  }

 private:
  [[noreturn]] void Fail(const std::string& at, const std::string& message) const {
    throw TemplateError(m_file, at, message);
  }
  void Expect(bool ok, const std::string& at, const std::string& message) const {
    if (!ok) Fail(at, message);
  }

  json ParseJson(std::string_view text) const {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    try {
      return json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
      // parse_error, and out_of_range for a number too large for a double (1e400).
      Fail("", std::string("not JSON: ") + e.what());
    }
  }

  // Parses the node at `at` under `parent`; `refRoot` is the node that paths of this
  // file start from (the template's root), or -1 in a scene. Returns the node's index.
  int ParseNode(const json& j, const std::string& at, int parent, int refRoot) {
    if (auto nested = j.find("template"); nested != j.end()) return ParseNested(j, at, parent, refRoot);
    int index = static_cast<int>(m_impl->nodes.size());
    m_impl->nodes.emplace_back();
    m_impl->nodes[index].parent = parent;
    if (refRoot == 0 && parent == -1) refRoot = index;  // a template's paths start at its root
    std::vector<std::pair<const json*, std::string>> children;
    const json* components = nullptr;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      std::string here = Child(at, key);
      if (ParsePoseMember(key, *it, here, index)) continue;
      if (key == "tag") {
        Expect(it->is_string(), here, "expected a string");
        m_impl->nodes[index].tag = it->get<std::string>();
      } else if (key == "layer") {
        m_impl->nodes[index].layer = ParseLayer(*it, here);
        m_impl->nodes[index].layerSet = true;
      } else if (key == "components") {
        Expect(it->is_array(), here, "expected an array of components");
        components = &*it;
      } else if (key == "children") {
        Expect(it->is_array(), here, "expected an array of objects");
        for (size_t i = 0; i < it->size(); ++i) children.emplace_back(&(*it)[i], Child(here, i));
      } else {
        Fail(here, "unknown member of an object");
      }
    }
    Expect(j.contains("name"), at, "missing \"name\"");
    if (components) {
      for (size_t i = 0; i < components->size(); ++i)
        ParseComponent((*components)[i], Child(Child(at, "components"), i), index, refRoot);
    }
    for (auto& [child, childAt] : children) {
      Expect(child->is_object(), childAt, "expected an object");
      ParseNode(*child, childAt, index, refRoot < 0 ? -1 : refRoot);
    }
    return index;
  }

  // name, active, position, rotation, scale: allowed on plain and nested nodes alike.
  bool ParsePoseMember(const std::string& key, const json& v, const std::string& here, int index) {
    Impl::Node& node = m_impl->nodes[index];
    if (key == "name") {
      Expect(v.is_string(), here, "expected a string");
      node.name = v.get<std::string>();
    } else if (key == "active") {
      Expect(v.is_boolean(), here, "expected true or false");
      node.active = v.get<bool>();
    } else if (key == "position") {
      node.position = Vec3(v, here);
    } else if (key == "rotation") {
      node.rotation = Math::Euler(Vec3(v, here));
    } else if (key == "scale") {
      node.scale = Vec3(v, here);
    } else {
      return false;
    }
    return true;
  }

  // {"template": "Path", name/active/position/rotation/scale/layer overrides, "children": [...]}
  int ParseNested(const json& j, const std::string& at, int parent, int refRoot) {
    std::string here = Child(at, "template");
    const json& pathValue = j["template"];
    Expect(pathValue.is_string(), here, "expected a template path");
    std::string path = pathValue.get<std::string>();
    TemplatePtr nested;
    try {
      nested = m_loader ? m_loader(path) : nullptr;
    } catch (const TemplateError& e) {
      Fail(here, std::string("template \"") + path + "\" is refused: " + e.what());
    }
    Expect(nested != nullptr, here, "no template \"" + path + "\"");
    const Impl& src = nested->Data();
    int base = static_cast<int>(m_impl->nodes.size());
    // Copy the nested nodes; their references stay inside their own tree.
    for (const Impl::Node& n : src.nodes) {
      m_impl->nodes.push_back(n);
      Impl::Node& copy = m_impl->nodes.back();
      copy.parent = n.parent < 0 ? parent : n.parent + base;
      copy.layerSet = copy.layerCovers = false;  // the template's own layers give way to this instance's
      for (auto& c : copy.components)
        for (auto& f : c.fields) Shift(f.value, base);
    }
    if (refRoot == 0 && parent == -1) refRoot = base;
    std::optional<int> layer;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      std::string member = Child(at, key);
      if (key == "template" || ParsePoseMember(key, *it, member, base)) continue;
      if (key == "layer") {
        layer = ParseLayer(*it, member);
      } else if (key == "children") {
        Expect(it->is_array(), member, "expected an array of objects");
        for (size_t i = 0; i < it->size(); ++i) {
          Expect((*it)[i].is_object(), Child(member, i), "expected an object");
          ParseNode((*it)[i], Child(member, i), base, refRoot < 0 ? -1 : refRoot);
        }
      } else {
        Fail(member,
             "unknown member of a template instance (allowed: name, active, position, rotation, scale, layer, children)");
      }
    }
    if (layer) ApplyLayer(base, *layer);
    return base;
  }

  // The instance's layer on its root and everything below it, except an object of this
  // file that names a layer of its own, and the tree of an inner instance that does.
  void ApplyLayer(int root, int layer) {
    auto& nodes = m_impl->nodes;
    std::vector<bool> covered(nodes.size() - static_cast<size_t>(root), false);
    // Pre-order: the subtree is the run of nodes after the root, parents before children.
    for (size_t n = static_cast<size_t>(root) + 1; n < nodes.size(); ++n) {
      const int p = nodes[n].parent;
      covered[n - static_cast<size_t>(root)] = nodes[n].layerCovers || (p > root && covered[static_cast<size_t>(p - root)]);
      if (!covered[n - static_cast<size_t>(root)] && !nodes[n].layerSet) nodes[n].layer = layer;
    }
    nodes[static_cast<size_t>(root)].layer = layer;
    nodes[static_cast<size_t>(root)].layerSet = nodes[static_cast<size_t>(root)].layerCovers = true;
  }

  static void Shift(Impl::Value& v, int base) {
    if (v.node >= 0) v.node += base;
    for (auto& e : v.events)
      if (e.node >= 0) e.node += base;
    for (auto& e : v.elements) Shift(e, base);
  }

  int ParseLayer(const json& v, const std::string& at) const {
    if (v.is_string()) {
      int layer = Layers::NameToIndex(v.get<std::string>());
      Expect(layer >= 0, at, "unknown layer \"" + v.get<std::string>() + "\"");
      return layer;
    }
    Expect(v.is_number_integer(), at, "expected a layer name or number");
    auto n = v.get<int64_t>();
    Expect(n >= 0 && n < Layers::kCount, at, "layer out of range 0..31");
    return static_cast<int>(n);
  }

  void ParseComponent(const json& j, const std::string& at, int nodeIndex, int refRoot) {
    Expect(j.is_object(), at, "expected a component object");
    auto typeIt = j.find("type");
    Expect(typeIt != j.end(), at, "missing \"type\"");
    Expect(typeIt->is_string(), Child(at, "type"), "expected a type name");
    const ComponentType* type = m_types.Find(typeIt->get<std::string>());
    Expect(type != nullptr, Child(at, "type"), "unknown component type \"" + typeIt->get<std::string>() + "\"");
    Expect(type->CanCreate(), Child(at, "type"), "abstract component type");
    Impl::ComponentEntry entry;
    entry.type = type;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      std::string here = Child(at, key);
      if (key == "type") continue;
      if (key == "enabled") {
        Expect(it->is_boolean(), here, "expected true or false");
        entry.enabled = it->get<bool>();
        continue;
      }
      const FieldDesc* field = type->FindField(key);
      Expect(field != nullptr, here, "unknown field \"" + key + "\" of " + type->Name());
      entry.fields.push_back({field, {}});
    }
    Impl::Node& node = m_impl->nodes[nodeIndex];
    node.components.push_back(std::move(entry));
    // Values are parsed after the component is in place, so pending references can point
    // into it (the vectors it lives in no longer grow for this node).
    Impl::ComponentEntry& placed = node.components.back();
    for (auto& fv : placed.fields) {
      std::string here = Child(at, fv.field->name);
      ParseValue(j[fv.field->name], here, *fv.field, fv.field->kind, fv.value, refRoot);
    }
  }

  void ParseValue(const json& v, const std::string& at, const FieldDesc& field, FieldKind kind, Impl::Value& out,
                  int refRoot) {
    out.kind = kind;
    auto wrong = [&](const char* want) {
      Fail(at, std::string("expected ") + want + " for " + FieldKindName(kind) + " field \"" + field.name + "\", got " +
                   JsonKindName(v));
    };
    switch (kind) {
      case FieldKind::Bool:
        if (!v.is_boolean()) wrong("true or false");
        out.b = v.get<bool>();
        break;
      case FieldKind::Int: {
        if (!v.is_number_integer()) wrong("an integer");
        if (v.is_number_unsigned() ? v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max())
                                   : (v.get<int64_t>() < std::numeric_limits<int>::min() ||
                                      v.get<int64_t>() > std::numeric_limits<int>::max()))
          Fail(at, "integer out of range");
        out.i = static_cast<int>(v.get<int64_t>());
        break;
      }
      case FieldKind::Float: {
        if (!v.is_number()) wrong("a number");
        double d = v.get<double>();
        if (!std::isfinite(static_cast<float>(d))) Fail(at, "number out of range of a float");
        out.f = static_cast<float>(d);
        break;
      }
      case FieldKind::String:
        if (!v.is_string()) wrong("a string");
        out.s = v.get<std::string>();
        break;
      case FieldKind::Vector2:
      case FieldKind::Vector3:
      case FieldKind::Vector4: {
        size_t n = kind == FieldKind::Vector2 ? 2 : kind == FieldKind::Vector3 ? 3 : 4;
        auto nums = Numbers(v, at, n, n);
        for (size_t i = 0; i < n; ++i) out.v[static_cast<int>(i)] = nums[i];
        break;
      }
      case FieldKind::Color:
        out.color = ParseColor(v, at);
        break;
      case FieldKind::ObjectRef:
      case FieldKind::TransformRef:
      case FieldKind::ComponentRef:
        if (v.is_null()) break;
        if (!v.is_string()) wrong("an object path or null");
        m_pending.push_back({&out, nullptr, refRoot, v.get<std::string>(),
                             kind == FieldKind::ComponentRef ? field.refType() : nullptr, at});
        break;
      case FieldKind::Event:
        ParseEvent(v, at, out, refRoot);
        break;
      case FieldKind::Array: {
        if (!v.is_array()) wrong("an array");
        out.elements.resize(v.size());
        for (size_t i = 0; i < v.size(); ++i)
          ParseValue(v[i], Child(at, i), field, field.elementKind, out.elements[i], refRoot);
        break;
      }
    }
  }

  void ParseEvent(const json& v, const std::string& at, Impl::Value& out, int refRoot) {
    Expect(v.is_array(), at, "expected an array of {target, component, operation}");
    out.events.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      std::string here = Child(at, i);
      const json& e = v[i];
      Expect(e.is_object(), here, "expected {target, component, operation}");
      for (auto it = e.begin(); it != e.end(); ++it) {
        Expect(it.key() == "target" || it.key() == "component" || it.key() == "operation", Child(here, it.key()),
               "unknown member of an event binding");
        Expect(it->is_string(), Child(here, it.key()), "expected a string");
      }
      for (const char* key : {"target", "component", "operation"})
        Expect(e.contains(key), here, std::string("missing \"") + key + "\"");
      const ComponentType* type = m_types.Find(e["component"].get<std::string>());
      Expect(type != nullptr, Child(here, "component"), "unknown component type \"" + e["component"].get<std::string>() + "\"");
      std::string op = e["operation"].get<std::string>();
      Expect(type->FindOperation(op) != nullptr, Child(here, "operation"),
             "no operation \"" + op + "\" on " + type->Name());
      out.events[i].type = type;
      out.events[i].operation = op;
      m_pending.push_back({nullptr, &out.events[i], refRoot, e["target"].get<std::string>(), type, Child(here, "target")});
    }
  }

  std::vector<float> Numbers(const json& v, const std::string& at, size_t min, size_t max) const {
    std::string want = min == max ? "an array of " + std::to_string(min) + " numbers"
                                  : "an array of " + std::to_string(min) + " to " + std::to_string(max) + " numbers";
    Expect(v.is_array() && v.size() >= min && v.size() <= max, at, "expected " + want + ", got " + JsonKindName(v));
    std::vector<float> out;
    for (size_t i = 0; i < v.size(); ++i) {
      Expect(v[i].is_number(), Child(at, i), "expected a number");
      float f = static_cast<float>(v[i].get<double>());
      Expect(std::isfinite(f), Child(at, i), "number out of range of a float");
      out.push_back(f);
    }
    return out;
  }

  Vector3 Vec3(const json& v, const std::string& at) const {
    auto n = Numbers(v, at, 3, 3);
    return {n[0], n[1], n[2]};
  }

  // [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
  Color ParseColor(const json& v, const std::string& at) const {
    if (v.is_string()) {
      const std::string s = v.get<std::string>();
      Expect(s.size() == 7 || s.size() == 9, at, "expected \"#RRGGBB\" or \"#RRGGBBAA\"");
      Expect(s[0] == '#', at, "expected \"#RRGGBB\" or \"#RRGGBBAA\"");
      float ch[4] = {1, 1, 1, 1};
      for (size_t i = 0; i + 1 < s.size(); i += 2) {
        unsigned value = 0;
        auto [end, ec] = std::from_chars(s.data() + 1 + i, s.data() + 3 + i, value, 16);
        Expect(ec == std::errc() && end == s.data() + 3 + i, at, "bad hexadecimal colour");
        ch[i / 2] = static_cast<float>(value) / 255.0f;
      }
      return {ch[0], ch[1], ch[2], ch[3]};
    }
    auto n = Numbers(v, at, 3, 4);
    return {n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.0f};
  }

  // Paths: in a template, "." is its root and "a/b" walks down from it; in a scene the
  // first name is a root object's. A name that several siblings share means the first;
  // "name[k]" means the k-th of them, from 0.
  int FindPath(int fromRoot, const std::string& path) const {
    if (path.empty()) return -1;
    std::vector<std::string_view> parts;
    const std::string_view all(path);
    size_t start = 0;
    while (start <= all.size()) {
      size_t slash = all.find('/', start);
      if (slash == std::string_view::npos) slash = all.size();
      parts.push_back(all.substr(start, slash - start));
      start = slash + 1;
    }
    int current = -1;
    size_t i = 0;
    PathStep step;
    if (fromRoot >= 0) {
      current = fromRoot;
      if (parts[0] == ".") i = 1;
    } else {
      if (!ParsePathStep(parts[0], step)) return -1;
      int seen = 0;
      for (int r : m_impl->roots)
        if (m_impl->nodes[r].name == step.name && seen++ == step.index) {
          current = r;
          break;
        }
      if (current < 0) return -1;
      i = 1;
    }
    for (; i < parts.size(); ++i) {
      if (!ParsePathStep(parts[i], step)) return -1;
      int next = -1;
      int seen = 0;
      for (size_t n = static_cast<size_t>(current) + 1; n < m_impl->nodes.size(); ++n)
        if (m_impl->nodes[n].parent == current && m_impl->nodes[n].name == step.name && seen++ == step.index) {
          next = static_cast<int>(n);
          break;
        }
      if (next < 0) return -1;
      current = next;
    }
    return current;
  }

  void ResolveRefs() {
    for (const PendingRef& p : m_pending) {
      int node = FindPath(p.fromRoot, p.path);
      Expect(node >= 0, p.jsonPath, "dangling reference: no object \"" + p.path + "\" in this file");
      if (p.needs) {
        bool found = false;
        for (const auto& c : m_impl->nodes[static_cast<size_t>(node)].components)
          if (c.type->IsA(*p.needs)) found = true;
        Expect(found, p.jsonPath, "dangling reference: \"" + p.path + "\" has no " + p.needs->Name());
      }
      if (p.value) p.value->node = node;
      if (p.event) p.event->node = node;
    }
    m_pending.clear();
  }

  const std::string& m_file;
  const TypeRegistry& m_types;
  const TemplateLoader& m_loader;
  std::unique_ptr<Impl> m_impl = std::make_unique<Impl>();
  std::vector<PendingRef> m_pending;
};

void Apply(FieldKind kind, const FieldDesc& field, void* at, const Impl::Value& v,
           const std::vector<GameObject*>& objects) {
  GameObject* target = v.node >= 0 ? objects[static_cast<size_t>(v.node)] : nullptr;
  switch (kind) {
    case FieldKind::Bool: *static_cast<bool*>(at) = v.b; break;
    case FieldKind::Int: *static_cast<int*>(at) = v.i; break;
    case FieldKind::Float: *static_cast<float*>(at) = v.f; break;
    case FieldKind::String: *static_cast<std::string*>(at) = v.s; break;
    case FieldKind::Vector2: *static_cast<Vector2*>(at) = {v.v.x, v.v.y}; break;
    case FieldKind::Vector3: *static_cast<Vector3*>(at) = {v.v.x, v.v.y, v.v.z}; break;
    case FieldKind::Vector4: *static_cast<Vector4*>(at) = v.v; break;
    case FieldKind::Color: *static_cast<Color*>(at) = v.color; break;
    case FieldKind::ObjectRef:
      *static_cast<Ref<GameObject>*>(at) = target ? RefOf(*target) : Ref<GameObject>{};
      break;
    case FieldKind::TransformRef:
      *static_cast<Ref<Transform>*>(at) = target ? RefOf(target->GetTransform()) : Ref<Transform>{};
      break;
    case FieldKind::ComponentRef:
      if (target) field.setComponentRef(at, target->FindComponent(*field.refType()));
      break;
    case FieldKind::Event: {
      auto& event = *static_cast<Event*>(at);
      for (const auto& e : v.events) event.Bind(RefOf(*objects[static_cast<size_t>(e.node)]), *e.type, e.operation);
      break;
    }
    case FieldKind::Array:
      field.resize(at, v.elements.size());
      for (size_t i = 0; i < v.elements.size(); ++i)
        Apply(field.elementKind, field, field.element(at, i), v.elements[i], objects);
      break;
  }
}

}  // namespace

std::vector<GameObject*> Template::Impl::Build(Scene& scene, Transform* parent, std::vector<Component*>& made) const {
  std::vector<GameObject*> objects(nodes.size());
  made.reserve(made.size() + componentCount);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Node& n = nodes[i];
    Transform* under = n.parent >= 0 ? &objects[static_cast<size_t>(n.parent)]->GetTransform() : parent;
    GameObject& obj = scene.CreateObject(n.name, under);
    if (n.childCount > 0) obj.GetTransform().ReserveChildren(static_cast<size_t>(n.childCount));
    if (!n.components.empty()) obj.ReserveComponents(n.components.size());
    obj.SetTag(n.tag);
    obj.SetLayer(n.layer);
    obj.GetTransform().SetLocalPose(n.position, n.rotation, n.scale);
    if (!n.active) obj.SetActive(false);
    objects[i] = &obj;
    for (const ComponentEntry& entry : n.components) {
      Component& c = scene.AttachComponent(obj, entry.type->Create());
      if (!entry.enabled) c.SetEnabled(false);
      made.push_back(&c);
    }
  }
  // Fields once every object exists, so references can point anywhere in the file.
  size_t k = 0;
  for (size_t i = 0; i < nodes.size(); ++i)
    for (const ComponentEntry& entry : nodes[i].components) {
      Component& c = *made[k++];
      for (const FieldValue& fv : entry.fields) Apply(fv.field->kind, *fv.field, fv.field->address(c), fv.value, objects);
    }
  return objects;
}

TemplatePtr Template::Parse(std::string_view text, const std::string& file, const TypeRegistry& types,
                            const TemplateLoader& loadNested) {
  return std::make_shared<const Template>(Parser(file, types, loadNested).Template(text));
}

TemplatePtr Template::ParseScene(std::string_view text, const std::string& file, const TypeRegistry& types,
                                 const TemplateLoader& loadNested) {
  return std::make_shared<const Template>(Parser(file, types, loadNested).Scene(text));
}

Template::Template(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) { m_impl->Count(); }
Template::~Template() = default;

const std::string& Template::File() const { return m_impl->file; }
size_t Template::NodeCount() const { return m_impl->nodes.size(); }
const std::string& Template::RootName() const {
  static const std::string kNone;
  return m_impl->nodes.empty() ? kNone : m_impl->nodes.front().name;
}

GameObject& Template::Instantiate(Scene& scene, Transform* parent) const {
  std::vector<Component*> made;
  auto objects = m_impl->Build(scene, parent, made);
  scene.AwakeAll(made);
  return *objects.front();
}

GameObject& Template::Instantiate(Scene& scene, const Vector3& worldPosition, const Quaternion& worldRotation,
                                  Transform* parent) const {
  std::vector<Component*> made;
  auto objects = m_impl->Build(scene, parent, made);
  // Placed before Awake, so the new components see where they stand.
  objects.front()->GetTransform().SetPositionAndRotation(worldPosition, worldRotation);
  scene.AwakeAll(made);
  return *objects.front();
}

std::vector<GameObject*> Template::InstantiateAll(Scene& scene, Transform* parent) const {
  std::vector<Component*> made;
  auto objects = m_impl->Build(scene, parent, made);
  scene.AwakeAll(made);
  std::vector<GameObject*> roots;
  for (int r : m_impl->roots) roots.push_back(objects[static_cast<size_t>(r)]);
  return roots;
}

GameObject& Instantiate(const Template& tpl, Transform* parent) {
  return tpl.Instantiate(Runtime::Current().GetScene(), parent);
}

GameObject& Instantiate(const Template& tpl, const Vector3& worldPosition, const Quaternion& worldRotation,
                        Transform* parent) {
  return tpl.Instantiate(Runtime::Current().GetScene(), worldPosition, worldRotation, parent);
}

}  // namespace rt
