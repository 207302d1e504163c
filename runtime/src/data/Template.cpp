// Sections:
//   errors: TemplateError
//   the checked form: Template::Impl
//   the reader: PendingRef, Parser (nodes, nested templates, components, values, paths)
//   applying fields: Apply
//   building: Template::Impl::Build
//   the public face: Template::Parse, ParseScene, Instantiate, InstantiateAll, rt::Instantiate

#include "rt/data/Template.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <variant>

#include "rt/core/ComponentType.h"
#include "rt/core/Event.h"
#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"
#include "rt/data/Json.h"

namespace rt {

// --- errors ---

namespace {

// The parser installs this as m_source.raise, so a reader that knows only its JsonSource still
// ends in a TemplateError naming the file and the place. It must not return: the parser carries on
// straight after a failed check, for example using a component type it has just found to be null.
[[noreturn]] void RaiseTemplate(const JsonSource& source, const std::string& pointer, const std::string& what) {
  throw TemplateError(source.file, pointer, what);
}

// The reader's standard wordings, made once: a value that passes its check builds no text.
const std::string kExpectedString = "expected a string";
const std::string kExpectedBool = "expected true or false";
const std::string kExpectedNumber = "expected a number";
const std::string kFloatRange = "number out of range of a float";
const std::string kExpectedObject = "expected an object";
const std::string kExpectedObjects = "expected an array of objects";

}  // namespace

// The base class is initialised before the members, so the message is built while file and
// jsonPath still hold their text. The moves into m_file and m_jsonPath come afterwards.
TemplateError::TemplateError(std::string file, std::string jsonPath, const std::string& message)
    : std::runtime_error(JsonFault::Text(JsonFault::Form::AtPointer, file, jsonPath, message)),
      m_file(std::move(file)),
      m_jsonPath(std::move(jsonPath)) {}

// --- the checked form ---

// A checked template: its objects flattened in pre-order (parents before children), each
// field value already converted, each reference already resolved to a node index.
struct Template::Impl {
  // One binding of an event field. ParseEvent fills in type and operation at once, while node
  // stays -1 until ResolveRefs finds the target. Apply indexes the built objects with node
  // unchecked, so a -1 must not survive parsing.
  struct EventTarget {
    int node = -1;
    const ComponentType* type = nullptr;
    std::string operation;
  };
  // One converted value. The kind decides which member carries it and the others keep their
  // defaults. The vector kinds share v and leave the rest at 0, so a Vector2 written [3, 4] is
  // kept as 3, 4, 0, 0. An array holds one Value per element, each of the field's element kind.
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
    // Not owned, like the type pointers in this struct. They come from the registry the parser was
    // given and must still be valid whenever Build runs.
    const FieldDesc* field = nullptr;
    Value value;
  };
  // Only fields written in the file are listed. Build does not touch a field the file leaves out,
  // so it keeps the value the component was created with.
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
    // Lower than the node's own index, because a parent is added before its children. Build relies
    // on this to find the parent object already made, and ApplyLayer and FindPath rely on it to
    // scan forwards only.
    int parent = -1;  // index in nodes, or -1 for a root
    bool layerSet = false;     // "layer" written on this node in this file
    bool layerCovers = false;  // ... on an instance, so its whole tree keeps it
    std::vector<ComponentEntry> components;
    int childCount = 0;  // direct children, so building reserves each list once
  };

  std::string file;
  std::vector<Node> nodes;
  // A template has one entry. A scene has one per element of "objects", in file order. The roots
  // of nested instances below them are not listed.
  std::vector<int> roots;

  /// Creates every object and component, sets fields and binds references; nothing is
  /// awake yet. The objects come back in node order.
  std::vector<GameObject*> Build(Scene& scene, Transform* parent, std::vector<Component*>& made) const;
  /// Counts what Build reserves: children per node and components in all.
  void Count() {
    // Both counts start again from zero because nodes copied from a nested template bring a
    // childCount along. Without the reset, an instance root with 2 children would arrive with 2,
    // be counted again and end at 4.
    componentCount = 0;
    for (Node& n : nodes) n.childCount = 0;
    for (const Node& n : nodes) {
      if (n.parent >= 0) ++nodes[static_cast<size_t>(n.parent)].childCount;
      componentCount += n.components.size();
    }
  }
  size_t componentCount = 0;
};

// --- the reader ---

namespace {

using Impl = Template::Impl;

// A reference waiting for the whole file to exist: where it is written, and the path.
struct PendingRef {
  // Points into the fields buffer of a component that is already in place. Growing nodes or a
  // component list moves the vectors inside, and a moved vector keeps its heap buffer, so the
  // address holds. Adding to that fields, elements or events vector after the pointer is taken
  // would leave it dangling.
  Impl::Value* value = nullptr;
  // One of value and event is set and the other is null. ResolveRefs writes the node index through
  // the one that is set.
  Impl::EventTarget* event = nullptr;
  int fromRoot = 0;  // node index the path is relative to (template root), or -1 (scene)
  std::string path;
  // For an event binding this is the bound component's type, and for a component reference the
  // type the field asks for. It is null for object and transform references, which accept any
  // object the path finds.
  const ComponentType* needs = nullptr;  // a component of this type must be on the target
  ArenaJsonReader at;                          // the path's value, where a dangling one is reported
};

// Turns the text of one file into a checked Impl. ParseNode and ParseNested append nodes depth
// first, ParseComponent and ParseValue convert the fields, and paths are queued in m_pending until
// ResolveRefs turns them into node indices. Template or Scene hands m_impl out by moving it, so a
// Parser serves for a single call of one of them. The first fault throws and no partial result
// leaves the class.
class Parser {
 public:
  // The registry and the loader are held by reference, so both must outlive the Parser. Parse and
  // ParseScene use it as a temporary within one expression, which keeps to this.
  Parser(const std::string& file, const TypeRegistry& types, const TemplateLoader& loader)
      : m_types(types), m_loader(loader) {
    m_source.file = file;
    m_source.raise = &RaiseTemplate;
    m_impl->file = file;
  }

  std::unique_ptr<Impl> Template(std::string_view text) {
    JsonArena::Scope arena;  // outlives the document
    json doc = ParseJson(text);
    ArenaJsonReader top(doc, m_source);
    top.Expect(top.IsObject(), "a template is one object, got " + std::string(top.KindName()));
    int root = ParseNode(top, -1, 0);
    m_impl->roots.push_back(root);
    // Runs after the whole tree is parsed, because a path may name an object written further down.
    // It also has to run before doc goes, because the pending entries hold readers of that
    // document.
    ResolveRefs();
    return std::move(m_impl);
  }

  std::unique_ptr<Impl> Scene(std::string_view text) {
    JsonArena::Scope arena;  // outlives the document
    json doc = ParseJson(text);
    ArenaJsonReader top(doc, m_source);
    top.Expect(top.IsObject(), "a scene is an object with \"objects\", got " + std::string(top.KindName()));
    for (const auto& [key, member] : top.Members())
      member.Expect(key == "objects", "unknown member (a scene has only \"objects\")");
    ArenaJsonReader objects = top.Member("objects");
    objects.Expect(objects.IsArray(), "expected an array of objects");
    for (const ArenaJsonReader& object : objects.Elements()) {
      object.Object("expected an object");
      // With -1 for the parent the object becomes a root. With -1 for refRoot its paths start at
      // the names of the scene's root objects and not at one fixed node.
      m_impl->roots.push_back(ParseNode(object, -1, -1));
    }
    ResolveRefs();
    return std::move(m_impl);
  }

 private:
  using json = ArenaJson;

  // Skips a UTF-8 byte order mark before parsing. Text shorter than three bytes is no special
  // case, since substr returns what there is. Exceptions of the JSON library are turned into a
  // TemplateError, so callers have a single type to catch for bad text.
  json ParseJson(std::string_view text) const {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    try {
      return json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
      // parse_error, and out_of_range for a number too large for a double (1e400).
      m_source.Fail("", std::string("not JSON: ") + e.what());
    }
  }

  // Parses the node `j` under `parent`; `refRoot` is the node that paths of this file
  // start from (the template's root), or -1 in a scene. Returns the node's index.
  int ParseNode(const ArenaJsonReader& j, int parent, int refRoot) {
    // An object with a "template" member is an instance and follows other rules: ParseNested
    // copies existing nodes instead of adding an empty one, and it refuses "tag" and "components".
    if (j.Has("template")) return ParseNested(j, parent, refRoot);
    // The node is addressed by index throughout, never by a kept reference, because parsing the
    // children appends to nodes and may move its storage.
    int index = static_cast<int>(m_impl->nodes.size());
    m_impl->nodes.emplace_back();
    m_impl->nodes[index].parent = parent;
    if (refRoot == 0 && parent == -1) refRoot = index;  // a template's paths start at its root
    std::vector<ArenaJsonReader> children;
    std::optional<ArenaJsonReader> components;
    // This pass reads the simple members and only collects components and children. An unknown
    // member anywhere in the object is therefore reported before any fault inside its components
    // or children.
    for (const auto& [key, member] : j.Members()) {
      if (ParsePoseMember(key, member, index)) continue;
      if (key == "tag") {
        m_impl->nodes[index].tag = member.String(kExpectedString);
      } else if (key == "layer") {
        m_impl->nodes[index].layer = ParseLayer(member);
        m_impl->nodes[index].layerSet = true;
      } else if (key == "components") {
        member.Array("expected an array of components");
        components = member;
      } else if (key == "children") {
        children = member.Elements(kExpectedObjects);
      } else {
        member.Fail("unknown member of an object");
      }
    }
    j.Member("name");
    if (components) {
      for (const ArenaJsonReader& component : components->Elements()) ParseComponent(component, index, refRoot);
    }
    // Children come last and each one appends its whole subtree before the next begins. This gives
    // the pre-order the Impl promises: with A holding B and C, and B holding D, the nodes are A,
    // B, D, C.
    for (const ArenaJsonReader& child : children) {
      child.Object(kExpectedObject);
      ParseNode(child, index, refRoot < 0 ? -1 : refRoot);
    }
    return index;
  }

  // name, active, position, rotation, scale: allowed on plain and nested nodes alike.
  bool ParsePoseMember(const std::string& key, const ArenaJsonReader& v, int index) {
    Impl::Node& node = m_impl->nodes[index];
    if (key == "name") {
      node.name = v.String(kExpectedString);
    } else if (key == "active") {
      node.active = v.Bool(kExpectedBool);
    } else if (key == "position") {
      node.position = Vec3(v);
    } else if (key == "rotation") {
      // The file gives three Euler angles, while the node keeps the quaternion made from them.
      node.rotation = Math::Euler(Vec3(v));
    } else if (key == "scale") {
      node.scale = Vec3(v);
    } else {
      return false;
    }
    return true;
  }

  // {"template": "Path", name/active/position/rotation/scale/layer overrides, "children": [...]}
  int ParseNested(const ArenaJsonReader& j, int parent, int refRoot) {
    // Kept as a reader so that both a missing template and one that fails to parse are reported at
    // this member of the outer file. The inner error's own text is added to the message.
    const ArenaJsonReader pathValue = j.Member("template");
    std::string path = pathValue.String("expected a template path");
    TemplatePtr nested;
    try {
      // An empty loader counts as finding nothing, so a file that nests templates then fails with
      // "no template".
      nested = m_loader ? m_loader(path) : nullptr;
    } catch (const TemplateError& e) {
      pathValue.Fail(std::string("template \"") + path + "\" is refused: " + e.what());
    }
    if (nested == nullptr) pathValue.Fail("no template \"" + path + "\"");
    const Impl& src = nested->Data();
    // The nested root, at index 0 in its own template, lands on this index. It serves as the
    // offset for the copied parents and references: with base 5, a nested node whose parent was 2
    // gets parent 7.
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
    // When the instance is itself the root of this template, the paths of this file start from it.
    if (refRoot == 0 && parent == -1) refRoot = base;
    std::optional<int> layer;
    for (const auto& [key, member] : j.Members()) {
      if (key == "template" || ParsePoseMember(key, member, base)) continue;
      if (key == "layer") {
        layer = ParseLayer(member);
      } else if (key == "children") {
        // Children added here are appended after the copied nodes and hang from the instance's
        // root. Their paths still start from this file's root and can lead into the copied nodes,
        // since those are ordinary nodes by now.
        for (const ArenaJsonReader& child : member.Elements("expected an array of objects")) {
          child.Object("expected an object");
          ParseNode(child, base, refRoot < 0 ? -1 : refRoot);
        }
      } else {
        member.Fail(
            "unknown member of a template instance (allowed: name, active, position, rotation, scale, layer, children)");
      }
    }
    // Applied after the loop because "layer" may be read before "children", and the added children
    // have to exist to receive it.
    if (layer) ApplyLayer(base, *layer);
    return base;
  }

  // The instance's layer on its root and everything below it, except an object of this
  // file that names a layer of its own, and the tree of an inner instance that does.
  void ApplyLayer(int root, int layer) {
    auto& nodes = m_impl->nodes;
    // Indexed by distance from the root. Taking everything up to the end of nodes is right only
    // while this instance is the last thing parsed, so the call must come before any sibling is
    // added.
    std::vector<bool> covered(nodes.size() - static_cast<size_t>(root), false);
    // Pre-order: the subtree is the run of nodes after the root, parents before children.
    for (size_t n = static_cast<size_t>(root) + 1; n < nodes.size(); ++n) {
      const int p = nodes[n].parent;
      covered[n - static_cast<size_t>(root)] = nodes[n].layerCovers || (p > root && covered[static_cast<size_t>(p - root)]);
      if (!covered[n - static_cast<size_t>(root)] && !nodes[n].layerSet) nodes[n].layer = layer;
    }
    nodes[static_cast<size_t>(root)].layer = layer;
    // Marks the root as an instance with its own layer, so an outer instance in the same file that
    // is given a layer later leaves this tree alone.
    nodes[static_cast<size_t>(root)].layerSet = nodes[static_cast<size_t>(root)].layerCovers = true;
  }

  // Moves node indices from the nested template's numbering to this one's: with base 5, a
  // reference to node 2 becomes 7. A -1 means no target and stays. Event bindings and array
  // elements carry indices of their own, hence the recursion.
  static void Shift(Impl::Value& v, int base) {
    if (v.node >= 0) v.node += base;
    for (auto& e : v.events)
      if (e.node >= 0) e.node += base;
    for (auto& e : v.elements) Shift(e, base);
  }

  // Takes a layer name or its number. An integer outside the limits gets the range message, and a
  // value that is neither string nor integer gets the general one.
  int ParseLayer(const ArenaJsonReader& v) const {
    if (v.IsString()) {
      int layer = Layers::NameToIndex(v.String());
      if (layer < 0) v.Fail("unknown layer \"" + v.String() + "\"");
      return layer;
    }
    v.Expect(v.IsIntegerOfAnySize(), "expected a layer name or number");
    return static_cast<int>(v.Whole(0, Layers::kCount - 1, "layer out of range 0..31"));
  }

  void ParseComponent(const ArenaJsonReader& j, int nodeIndex, int refRoot) {
    j.Object("expected a component object");
    const ArenaJsonReader typeValue = j.Member("type");
    const std::string& typeName = typeValue.String("expected a type name");
    const ComponentType* type = m_types.Find(typeName);
    if (type == nullptr) typeValue.Fail("unknown component type \"" + typeName + "\"");
    if (!type->CanCreate()) typeValue.Fail("abstract component type");
    Impl::ComponentEntry entry;
    entry.type = type;
    // Runs parallel to entry.fields: values[i] is the JSON for fields[i]. The two must be filled
    // together, which is why "type" and "enabled" skip both.
    std::vector<ArenaJsonReader> values;
    for (const auto& [key, member] : j.Members()) {
      if (key == "type") continue;
      if (key == "enabled") {
        entry.enabled = member.Bool(kExpectedBool);
        continue;
      }
      const FieldDesc* field = type->FindField(key);
      if (field == nullptr) member.Fail("unknown field \"" + key + "\" of " + type->Name());
      entry.fields.push_back({field, {}});
      values.push_back(member);
    }
    Impl::Node& node = m_impl->nodes[nodeIndex];
    node.components.push_back(std::move(entry));
    // Values are parsed after the component is in place, so pending references can point
    // into it (the vectors it lives in no longer grow for this node).
    Impl::ComponentEntry& placed = node.components.back();
    for (size_t i = 0; i < placed.fields.size(); ++i) {
      auto& fv = placed.fields[i];
      ParseValue(values[i], *fv.field, fv.field->kind, fv.value, refRoot);
    }
  }

  // Converts one JSON value into out, strictly by kind. The kind is passed apart from the field
  // because array elements come back here with the same field but its elementKind.
  void ParseValue(const ArenaJsonReader& v, const FieldDesc& field, FieldKind kind, Impl::Value& out, int refRoot) {
    out.kind = kind;
    auto wrong = [&](const char* want) {
      return std::string("expected ") + want + " for " + FieldKindName(kind) + " field \"" + field.name + "\", got " +
             v.KindName();
    };
    switch (kind) {
      case FieldKind::Bool:
        if (!v.IsBool()) v.Fail(wrong("true or false"));
        out.b = v.Bool(kExpectedBool);
        break;
      case FieldKind::Int: {
        if (!v.IsIntegerOfAnySize()) v.Fail(wrong("an integer"));
        static const std::string kRange = "integer out of range";
        out.i = static_cast<int>(v.Whole(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), kRange));
        break;
      }
      case FieldKind::Float:
        if (!v.IsNumber()) v.Fail(wrong("a number"));
        out.f = v.Float(kExpectedNumber, kFloatRange);
        break;
      case FieldKind::String:
        if (!v.IsString()) v.Fail(wrong("a string"));
        out.s = v.String(kExpectedString);
        break;
      case FieldKind::Vector2:
      case FieldKind::Vector3:
      case FieldKind::Vector4: {
        size_t n = kind == FieldKind::Vector2 ? 2 : kind == FieldKind::Vector3 ? 3 : 4;
        const NumberList nums = Numbers(v, n, n);
        // Components beyond n keep their 0, and Numbers has already refused a list of any other
        // length.
        for (size_t i = 0; i < n; ++i) out.v[static_cast<int>(i)] = nums.n[i];
        break;
      }
      case FieldKind::Color:
        out.color = ParseColor(v);
        break;
      case FieldKind::ObjectRef:
      case FieldKind::TransformRef:
      case FieldKind::ComponentRef:
        // A null leaves node at -1 and queues nothing, so ResolveRefs has nothing to look up for
        // it.
        if (v.IsNull()) break;
        if (!v.IsString()) v.Fail(wrong("an object path or null"));
        // Only the path is recorded here, as its target may not be parsed yet. The reader v goes
        // along so that a dangling path is reported where it was written.
        m_pending.push_back({&out, nullptr, refRoot, v.String(kExpectedString),
                             kind == FieldKind::ComponentRef ? field.refType() : nullptr, v});
        break;
      case FieldKind::Event:
        ParseEvent(v, out, refRoot);
        break;
      case FieldKind::Array: {
        if (!v.IsArray()) v.Fail(wrong("an array"));
        std::vector<ArenaJsonReader> elements = v.Elements();
        // Sized once before the elements are parsed, since a reference inside one queues a pointer
        // to its slot.
        out.elements.resize(elements.size());
        for (size_t i = 0; i < elements.size(); ++i)
          ParseValue(elements[i], field, field.elementKind, out.elements[i], refRoot);
        break;
      }
    }
  }

  // Checks each binding as far as it can without the target: member names, string values, a known
  // component type and an operation that type has. Whether the target exists and carries the
  // component is left to ResolveRefs.
  void ParseEvent(const ArenaJsonReader& v, Impl::Value& out, int refRoot) {
    std::vector<ArenaJsonReader> bindings = v.Elements("expected an array of {target, component, operation}");
    // Given its final size first, because m_pending keeps pointers to the single entries.
    out.events.resize(bindings.size());
    for (size_t i = 0; i < bindings.size(); ++i) {
      const ArenaJsonReader& e = bindings[i];
      e.Object("expected {target, component, operation}");
      for (const auto& [key, member] : e.Members()) {
        member.Expect(key == "target" || key == "component" || key == "operation", "unknown member of an event binding");
        // The result is not used; the call makes a value that is not a string fail at its own
        // place.
        member.String();
      }
      const ArenaJsonReader target = e.Member("target");
      const ArenaJsonReader component = e.Member("component");
      const ArenaJsonReader operation = e.Member("operation");
      const ComponentType* type = m_types.Find(component.String());
      if (type == nullptr) component.Fail("unknown component type \"" + component.String() + "\"");
      const std::string& op = operation.String();
      if (type->FindOperation(op) == nullptr) operation.Fail("no operation \"" + op + "\" on " + type->Name());
      out.events[i].type = type;
      out.events[i].operation = op;
      m_pending.push_back({nullptr, &out.events[i], refRoot, target.String(), type, target});
    }
  }

  // Up to four numbers; `count` says how many there were.
  struct NumberList {
    float n[4] = {0, 0, 0, 0};
    size_t count = 0;
  };

  // Accepts an array of min to max numbers and reports anything else, with the wanted length in
  // the message. Entries that were not written stay 0, so callers for whom that matters look at
  // count.
  NumberList Numbers(const ArenaJsonReader& v, size_t min, size_t max) const {
    const json& list = v.Value();
    if (!list.is_array() || list.size() < min || list.size() > max) {
      std::string want = min == max ? "an array of " + std::to_string(min) + " numbers"
                                    : "an array of " + std::to_string(min) + " to " + std::to_string(max) + " numbers";
      v.Fail("expected " + want + ", got " + v.KindName());
    }
    NumberList out;
    out.count = list.size();
    for (size_t i = 0; i < out.count; ++i) {
      const json& e = list[i];
      const float f = e.is_number() ? static_cast<float>(e.get<double>()) : 0.0f;
      // A fault is left to the element's reader, which words it and names its place.
      out.n[i] = e.is_number() && std::isfinite(f) ? f : v.Element(i).Float(kExpectedNumber, kFloatRange);
    }
    return out;
  }

  Vector3 Vec3(const ArenaJsonReader& v) const {
    const NumberList l = Numbers(v, 3, 3);
    return {l.n[0], l.n[1], l.n[2]};
  }

  // [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
  Color ParseColor(const ArenaJsonReader& v) const {
    if (v.IsString()) {
      const std::string& s = v.String();
      v.Expect(s.size() == 7 || s.size() == 9, "expected \"#RRGGBB\" or \"#RRGGBBAA\"");
      v.Expect(s[0] == '#', "expected \"#RRGGBB\" or \"#RRGGBBAA\"");
      // Alpha starts at 1 and is overwritten only by the nine-character form. "#FF8000" gives 1,
      // 128/255 or about 0.502, 0 and alpha 1.
      float ch[4] = {1, 1, 1, 1};
      for (size_t i = 0; i + 1 < s.size(); i += 2) {
        unsigned value = 0;
        auto [end, ec] = std::from_chars(s.data() + 1 + i, s.data() + 3 + i, value, 16);
        // Both digits must be used up. With "1G" from_chars reads the 1 without an error but stops
        // early, and only the comparison of end catches that.
        v.Expect(ec == std::errc() && end == s.data() + 3 + i, "bad hexadecimal colour");
        ch[i / 2] = static_cast<float>(value) / 255.0f;
      }
      return {ch[0], ch[1], ch[2], ch[3]};
    }
    const NumberList l = Numbers(v, 3, 4);
    return {l.n[0], l.n[1], l.n[2], l.count == 4 ? l.n[3] : 1.0f};
  }

  // Paths: in a template, "." is its root and "a/b" walks down from it; in a scene the
  // first name is a root object's. A name that several siblings share means the first;
  // "name[k]" means the k-th of them, from 0.
  int FindPath(int fromRoot, const std::string& path) const {
    if (path.empty()) return -1;
    std::vector<std::string_view> parts;
    const std::string_view all(path);
    size_t start = 0;
    // The condition is <= so that a trailing slash gives a last empty part: "a/" splits into "a"
    // and "", while "a" alone gives one part and leaves start past the end.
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
      // A leading "." only skips itself, so "./a" and "a" lead to the same child. The root's own
      // name is not part of a template path.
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
      // Starts after current, as children have higher indices, and meets siblings in file order.
      // The counter goes up only on a name match: for "Door[1]" the first Door compares 0 with 1
      // and the second compares 1 with 1 and is taken.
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

  // Turns each queued path into a node index or fails at the place it was written. Once it
  // returns, a node of -1 in a reference means that the file said null.
  void ResolveRefs() {
    for (const PendingRef& p : m_pending) {
      int node = FindPath(p.fromRoot, p.path);
      if (node < 0) p.at.Fail("dangling reference: no object \"" + p.path + "\" in this file");
      if (p.needs) {
        bool found = false;
        // A component of a derived type also satisfies the reference, since IsA is asked and not
        // plain equality.
        for (const auto& c : m_impl->nodes[static_cast<size_t>(node)].components)
          if (c.type->IsA(*p.needs)) found = true;
        if (!found) p.at.Fail("dangling reference: \"" + p.path + "\" has no " + p.needs->Name());
      }
      if (p.value) p.value->node = node;
      if (p.event) p.event->node = node;
    }
    m_pending.clear();
  }

  JsonSource m_source;
  const TypeRegistry& m_types;
  const TemplateLoader& m_loader;
  std::unique_ptr<Impl> m_impl = std::make_unique<Impl>();
  std::vector<PendingRef> m_pending;
};

// --- applying fields ---

void Apply(FieldKind kind, const FieldDesc& field, void* at, const Impl::Value& v,
           const std::vector<GameObject*>& objects) {
  // Null when the file gave no target. Apply runs only after each object exists, so a valid index
  // always has its object here.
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
      // No check for -1 is needed: ParseEvent queues each binding, and ResolveRefs either gives it
      // a node or throws.
      for (const auto& e : v.events) event.Bind(RefOf(*objects[static_cast<size_t>(e.node)]), *e.type, e.operation);
      break;
    }
    case FieldKind::Array:
      // The list is resized before its elements are written, because element needs a slot to point
      // at. Elements reuse this function with the field's elementKind.
      field.resize(at, v.elements.size());
      for (size_t i = 0; i < v.elements.size(); ++i)
        Apply(field.elementKind, field, field.element(at, i), v.elements[i], objects);
      break;
  }
}

}  // namespace

// --- building ---

std::vector<GameObject*> Template::Impl::Build(Scene& scene, Transform* parent, std::vector<Component*>& made) const {
  // Indexed like nodes, so parent and reference indices from the file can be used on it directly.
  std::vector<GameObject*> objects(nodes.size());
  made.reserve(made.size() + componentCount);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Node& n = nodes[i];
    // Pre-order guarantees that the parent's entry is already filled. Roots go under the parent
    // the caller passed.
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
  // Visits components in the same order as the first loop, so made[k] belongs to the current
  // entry. As k starts at 0, made must be empty on entry, which holds for the callers here.
  // Component references also need this second pass, since FindComponent can only find what is
  // already attached.
  for (size_t i = 0; i < nodes.size(); ++i)
    for (const ComponentEntry& entry : nodes[i].components) {
      Component& c = *made[k++];
      for (const FieldValue& fv : entry.fields) Apply(fv.field->kind, *fv.field, fv.field->address(c), fv.value, objects);
    }
  return objects;
}

// --- the public face ---

TemplatePtr Template::Parse(std::string_view text, const std::string& file, const TypeRegistry& types,
                            const TemplateLoader& loadNested) {
  return std::make_shared<const Template>(Parser(file, types, loadNested).Template(text));
}

// The result is the same kind of object as from Parse but may have several roots, or none for an
// empty "objects" array. InstantiateAll is the call that suits it.
TemplatePtr Template::ParseScene(std::string_view text, const std::string& file, const TypeRegistry& types,
                                 const TemplateLoader& loadNested) {
  return std::make_shared<const Template>(Parser(file, types, loadNested).Scene(text));
}

// Counting happens here, once the node list is final, because Build reserves from these numbers.
Template::Template(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) { m_impl->Count(); }
// Defined in this file, where Impl is a complete type, as the unique_ptr needs that to delete it.
Template::~Template() = default;

const std::string& Template::File() const { return m_impl->file; }
size_t Template::NodeCount() const { return m_impl->nodes.size(); }
const std::string& Template::RootName() const {
  // Static, so the reference returned for an empty scene stays valid after the call.
  static const std::string kNone;
  return m_impl->nodes.empty() ? kNone : m_impl->nodes.front().name;
}

// Builds the whole tree with its fields and references set, then wakes the components together, so
// an Awake can already use its references. Needs at least one node and returns the object of the
// first.
GameObject& Template::Instantiate(Scene& scene, Transform* parent) const {
  std::vector<Component*> made;
  auto objects = m_impl->Build(scene, parent, made);
  scene.AwakeAll(made);
  return *objects.front();
}

// The given pose replaces the root position and rotation from the file; its scale is not passed.
// Only the first node is placed, and its descendants follow through their local poses.
GameObject& Template::Instantiate(Scene& scene, const Vector3& worldPosition, const Quaternion& worldRotation,
                                  Transform* parent) const {
  std::vector<Component*> made;
  auto objects = m_impl->Build(scene, parent, made);
  // Placed before Awake, so the new components see where they stand.
  objects.front()->GetTransform().SetPositionAndRotation(worldPosition, worldRotation);
  scene.AwakeAll(made);
  return *objects.front();
}

// Returns the root objects in file order, and an empty list for a scene without objects.
std::vector<GameObject*> Template::InstantiateAll(Scene& scene, Transform* parent) const {
  std::vector<Component*> made;
  auto objects = m_impl->Build(scene, parent, made);
  scene.AwakeAll(made);
  std::vector<GameObject*> roots;
  for (int r : m_impl->roots) roots.push_back(objects[static_cast<size_t>(r)]);
  return roots;
}

// Shorthand that builds into the scene of the current Runtime.
GameObject& Instantiate(const Template& tpl, Transform* parent) {
  return tpl.Instantiate(Runtime::Current().GetScene(), parent);
}

GameObject& Instantiate(const Template& tpl, const Vector3& worldPosition, const Quaternion& worldRotation,
                        Transform* parent) {
  return tpl.Instantiate(Runtime::Current().GetScene(), worldPosition, worldRotation, parent);
}

}  // namespace rt
