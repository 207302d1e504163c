/*
 * These tests build object trees from templates and scenes written in JSON and compare them with
 * what the files ask for: field values, references, nesting, layers, waking order and the errors
 * for bad input. Good files come through the runtime's assets, while the fault tables pass raw
 * text straight to the parser under a made-up file name. Loading checks the text and gives a
 * template, and Instantiate then builds the objects, binds references and wakes components before
 * it returns. Probe notes what it sees at that moment in its own fields and in a global list,
 * which the fixture clears before each test.
 */
#include "rt/data/Template.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rt/core/Event.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/data/Assets.h"

namespace rt {
namespace {

// A global, because Awake runs inside Instantiate, before the test has a reference to the new
// object.
std::vector<std::string> g_awakened;  // "<object>" per Awake, in order

// Every kind of configured field, and what it saw when it woke.
class Probe : public Component {
  RT_COMPONENT(Probe)

 public:
  // The quoted names are the JSON keys used by the texts in the fault tables, so renaming one here
  // breaks those rows. The recording fields further down, such as starts, are left out, so a
  // template cannot set them.
  static void Describe(TypeBuilder<Probe>& b) {
    b.Field("flag", &Probe::flag)
        .Field("count", &Probe::count)
        .Field("speed", &Probe::speed)
        .Field("label", &Probe::label)
        .Field("size", &Probe::size)
        .Field("offset", &Probe::offset)
        .Field("extra", &Probe::extra)
        .Field("tint", &Probe::tint)
        .Field("shade", &Probe::shade)
        .Field("target", &Probe::target)
        .Field("anchor", &Probe::anchor)
        .Field("peer", &Probe::peer)
        .Field("self", &Probe::self)
        .Field("nothing", &Probe::nothing)
        .Field("numbers", &Probe::numbers)
        .Field("points", &Probe::points)
        .Field("friends", &Probe::friends)
        .Field("onClick", &Probe::onClick)
        .Operation("Ping", &Probe::Ping);
  }

  // Takes its notes during the call, since a look after Instantiate would only show the final
  // state. A target bound too late leaves awakeSawTarget false, and a root placed too late leaves
  // the wrong awakePosition.
  void Awake() override {
    g_awakened.push_back(GetGameObject().Name());
    awakeSawTarget = static_cast<bool>(target);
    awakePosition = GetTransform().Position();
  }
  void Start() override { ++starts; }
  void Ping() { ++pings; }

  // From flag to offset and extra, the defaults differ from the values expected of Parts/Widget,
  // for example count 0 against -7, so a field the loader skips makes that test fail.
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string label;
  Vector2 size{0, 0};
  Vector3 offset{0, 0, 0};
  Vector4 extra{0, 0, 0, 0};
  Color tint;
  Color shade;
  Ref<GameObject> target;
  Ref<Transform> anchor;
  Ref<Probe> peer;
  Ref<Probe> self;
  Ref<GameObject> nothing;
  std::vector<int> numbers;
  std::vector<Vector3> points;
  std::vector<Ref<Probe>> friends;
  Event onClick;

  // The probe writes the values from here down itself; they are results, not configuration.
  bool awakeSawTarget = false;
  Vector3 awakePosition{0, 0, 0};
  int starts = 0;
  int pings = 0;
};

// A second type, so that a component reference can name the wrong one.
class Marker : public Component {
  RT_COMPONENT(Marker)
};

// Supplies the "has no Marker" fault: a marker of "." leads to the holder's own object, which
// exists but carries no such component.
class Holder : public Component {
  RT_COMPONENT(Holder)

 public:
  static void Describe(TypeBuilder<Holder>& b) { b.Field("marker", &Holder::marker); }
  Ref<Marker> marker;
};

// Allows a distance below 0.0001, because positions that pass through rotations pick up rounding
// errors and would fail an exact comparison.
bool Near(const Vector3& a, const Vector3& b) { return glm::length(a - b) < 1e-4f; }

// GoogleTest makes a new fixture for each test, so each one has its own Runtime, and objects or
// loaded templates do not carry over.
class TemplateTest : public testing::Test {
 protected:
  // The types must be registered before the first load, as a component type the registry does not
  // know is refused with an error.
  TemplateTest() : runtime(Options()) {
    runtime.GetTypes().Register<Probe>();
    runtime.GetTypes().Register<Marker>();
    runtime.GetTypes().Register<Holder>();
    g_awakened.clear();
  }
  // Static, so that the initializer list can call it before the runtime member exists.
  static RuntimeOptions Options() {
    RuntimeOptions o;
    // The macro has to expand to a string literal, as it is joined with "/templates" at compile
    // time.
    o.assetsDir = SPLITSTRIDE_TEST_FIXTURES "/templates";
    return o;
  }
  // Reports failure by throwing, so callers can dereference the result at once. LoadTemplate
  // returns null instead.
  TemplatePtr Load(std::string_view path) { return runtime.GetAssets().LoadTemplateOrThrow(path); }
  Scene& scene() { return runtime.GetScene(); }

  Runtime runtime;
};

TEST_F(TemplateTest, EveryFieldKindIsConfigured) {
  GameObject& root = Instantiate(*Load("Parts/Widget"), nullptr);
  Probe& p = *root.GetComponent<Probe>();
  // Children are reached by index here: the arm is the root's first child and the hand is the
  // arm's first child. The reference checks below compare against these addresses.
  GameObject& arm = root.GetTransform().GetChild(0).GetGameObject();
  GameObject& hand = arm.GetTransform().GetChild(0).GetGameObject();
  Probe& handProbe = *hand.GetComponent<Probe>();

  EXPECT_TRUE(p.flag);
  EXPECT_EQ(p.count, -7);
  EXPECT_FLOAT_EQ(p.speed, 2.5f);
  EXPECT_EQ(p.label, "hello");
  EXPECT_EQ(p.size, Vector2(1, 2));
  EXPECT_EQ(p.offset, Vector3(0.5f, 0, -1));
  EXPECT_EQ(p.extra, Vector4(1, 2, 3, 4));
  EXPECT_FLOAT_EQ(p.tint.r, 1.0f);
  // Colour channels are bytes divided by 255, so 128 becomes about 0.502 and 64 about 0.251.
  EXPECT_FLOAT_EQ(p.tint.g, 128 / 255.0f);
  EXPECT_FLOAT_EQ(p.tint.b, 0.0f);
  EXPECT_FLOAT_EQ(p.tint.a, 64 / 255.0f);
  EXPECT_FLOAT_EQ(p.shade.b, 1.0f);
  EXPECT_FLOAT_EQ(p.shade.a, 1.0f);  // three channels: opaque

  EXPECT_EQ(p.target.Get(), &arm);
  EXPECT_EQ(p.anchor.Get(), &hand.GetTransform());
  EXPECT_EQ(p.peer.Get(), &handProbe);
  EXPECT_EQ(p.self.Get(), &p);
  EXPECT_FALSE(p.nothing);
  // The list is deliberately unsorted, so this also shows that elements keep their order.
  EXPECT_EQ(p.numbers, (std::vector<int>{3, 1, 2}));
  // ASSERT stops the test when the size is wrong; indexing a shorter vector below would be
  // undefined behaviour.
  ASSERT_EQ(p.points.size(), 2u);
  EXPECT_EQ(p.points[1], Vector3(0, 1, 0));
  ASSERT_EQ(p.friends.size(), 2u);
  EXPECT_EQ(p.friends[0].Get(), &handProbe);
  EXPECT_EQ(p.friends[1].Get(), &p);

  // The event must reach the probe named as its target and not the one that owns the event. The
  // hand's probe is disabled in this template, and the call still arrives.
  p.onClick.Invoke();
  EXPECT_EQ(handProbe.pings, 1);
  EXPECT_EQ(p.pings, 0);
}

TEST_F(TemplateTest, ObjectsKeepNamesTagsLayersAndFlags) {
  GameObject& root = Instantiate(*Load("Parts/Widget"), nullptr);
  EXPECT_EQ(root.Name(), "Widget");
  EXPECT_EQ(root.Tag(), "Gadget");
  // The layer is looked up by name, so the test does not depend on which number RoadRay has.
  EXPECT_EQ(root.Layer(), Layers::NameToIndex("RoadRay"));
  GameObject& arm = root.GetTransform().GetChild(0).GetGameObject();
  EXPECT_EQ(arm.Tag(), "Limb");
  EXPECT_EQ(arm.Layer(), 5);
  // The path starts below the transform it is called on, so the root's own name is not part of it.
  Transform* hand = root.GetTransform().Find("Arm/Hand");
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(hand->GetGameObject().Tag(), "Untagged");
  EXPECT_FALSE(hand->GetGameObject().GetComponent<Probe>()->Enabled());
  GameObject& hidden = root.GetTransform().GetChild(1).GetGameObject();
  EXPECT_FALSE(hidden.ActiveSelf());
  // The four are Widget, Arm, Hand and Hidden; an inactive object counts too.
  EXPECT_EQ(scene().ObjectCount(), 4u);
}

TEST_F(TemplateTest, BothInstantiationsPlaceTheTree) {
  TemplatePtr tpl = Load("Parts/Widget");
  GameObject& parent = scene().CreateObject("Parent");
  // With the parent at x = 10 and the template's own position at (1,2,3), a kept pose ends at
  // (11,2,3) in the world.
  parent.GetTransform().SetLocalPosition({10, 0, 0});

  // Kept pose: the template's own position, relative to the parent.
  GameObject& kept = Instantiate(*tpl, &parent.GetTransform());
  EXPECT_EQ(kept.GetTransform().Parent(), &parent.GetTransform());
  EXPECT_TRUE(Near(kept.GetTransform().Position(), {11, 2, 3}));
  // Arm: at (0,0,2) under the root, turned 90° about Y and scaled 2; the hand's (1,0,0)
  // becomes (0,0,-2) in the root's frame.
  Transform* hand = kept.GetTransform().Find("Arm/Hand");
  // The last two offsets cancel out, so the hand ends at (11,2,3), the root's own position.
  EXPECT_TRUE(Near(hand->Position(), Vector3(11, 2, 3) + Vector3(0, 0, 2) + Vector3(0, 0, -2)));

  // World pose: the root lands exactly there, children follow; Awake already saw it.
  Quaternion turn = Math::Euler({0, 180, 0});
  // The position is in world space, so the parent's x of 10 must not be added to it.
  GameObject& placed = Instantiate(*tpl, Vector3(0, 0, 50), turn, &parent.GetTransform());
  EXPECT_TRUE(Near(placed.GetTransform().Position(), {0, 0, 50}));
  // The half turn about Y flips the arm's offset from (0,0,2) to (0,0,-2), and 50 - 2 gives 48.
  EXPECT_TRUE(Near(placed.GetTransform().Find("Arm")->Position(), {0, 0, 48}));
  // Holds only if the root gets its pose before its components wake. Moving it after Awake would
  // record another position here.
  EXPECT_TRUE(Near(placed.GetComponent<Probe>()->awakePosition, {0, 0, 50}));
}

// Arm is absent from the expected list because only a Probe writes to it and Arm has none. The
// order is depth first, with Hand ahead of its parent's sibling Hidden.
TEST_F(TemplateTest, AwakeRunsInsideInstantiateAndStartAtTheNextFrame) {
  GameObject& root = Instantiate(*Load("Parts/Widget"), nullptr);
  // Every component woke, inactive objects included, with its references already bound.
  EXPECT_EQ(g_awakened, (std::vector<std::string>{"Widget", "Hand", "Hidden"}));
  Probe& p = *root.GetComponent<Probe>();
  EXPECT_TRUE(p.awakeSawTarget);
  EXPECT_EQ(p.starts, 0);
  // Start waits for a frame, so one step takes the root's count from 0 to 1.
  runtime.Step(1 / 60.0f);
  EXPECT_EQ(p.starts, 1);
  // Disabled and inactive components have not started.
  EXPECT_EQ(root.GetTransform().Find("Arm/Hand")->GetGameObject().GetComponent<Probe>()->starts, 0);
  EXPECT_EQ(root.GetTransform().GetChild(1).GetGameObject().GetComponent<Probe>()->starts, 0);
}

TEST_F(TemplateTest, NestedTemplateTakesOverridesAndReferencesReachIntoIt) {
  // Parts/Holder contains another template as its child Inner, and the checks tell apart what the
  // outer file changes, adds and leaves alone.
  GameObject& holder = Instantiate(*Load("Parts/Holder"), nullptr);
  Transform* inner = holder.GetTransform().Find("Inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_TRUE(Near(inner->LocalPosition(), {0, 10, 0}));  // overridden
  EXPECT_EQ(inner->GetGameObject().Tag(), "Gadget");      // kept from the nested file
  EXPECT_NE(inner->Find("Extra"), nullptr);               // added child
  EXPECT_NE(inner->Find("Arm/Hand"), nullptr);

  Probe& outer = *holder.GetComponent<Probe>();
  // A reference in the outer file may point at the nested instance's root or, as with peer, at an
  // object deep inside it.
  EXPECT_EQ(outer.target.Get(), &inner->GetGameObject());
  // The &* turns the component handle into a plain address that can be compared with Get().
  EXPECT_EQ(outer.peer.Get(), &*inner->Find("Arm/Hand")->GetGameObject().GetComponent<Probe>());
  // The nested file's own references stay inside its copy.
  Probe& innerProbe = *inner->GetGameObject().GetComponent<Probe>();
  EXPECT_EQ(innerProbe.target.Get(), &inner->Find("Arm")->GetGameObject());
}

TEST_F(TemplateTest, SceneFileBuildsEveryRootInOrder) {
  std::vector<GameObject*> roots = runtime.LoadScene("Two");
  // The checks below index up to roots[2], so a wrong count has to end the test here.
  ASSERT_EQ(roots.size(), 3u);
  EXPECT_EQ(roots[0]->Name(), "First");
  EXPECT_EQ(roots[2]->Name(), "Third");
  // The returned list and the scene's own must hold the same pointers in the same order.
  EXPECT_EQ(scene().Roots(), roots);
  Probe& first = *roots[0]->GetComponent<Probe>();
  // The first root refers to an object under the second. Since its Awake already saw the target,
  // the second root must be built and references bound before the first one wakes.
  EXPECT_EQ(first.target.Get(), &roots[1]->GetTransform().GetChild(0).GetGameObject());
  EXPECT_TRUE(first.awakeSawTarget);
  EXPECT_TRUE(Near(roots[1]->GetTransform().GetChild(0).Position(), {0, 0, 5}));
}

TEST_F(TemplateTest, AnInstancesLayerCoversItsTreeUnlessAnObjectBelowNamesItsOwn) {
  std::vector<GameObject*> roots = runtime.LoadScene("Layered");
  // An empty path means the root itself. A path that finds nothing gives -1 rather than a null
  // dereference, and the loop prints which row it was.
  auto layerOf = [&](size_t root, std::string_view path) {
    Transform* t = path.empty() ? &roots[root]->GetTransform() : roots[root]->GetTransform().Find(path);
    return t ? t->GetGameObject().Layer() : -1;
  };
  const int ui = Layers::NameToIndex("UI");
  struct Case {
    size_t root;
    const char* path;
    int layer;
  };
  // A layer named by an added child covers that child alone: Own has 3, but Own/Deep takes the
  // instance's UI. A layer on a nested instance covers its whole tree, so Inner/Arm/Hand has 4
  // like Inner.
  const Case cases[] = {
      {0, "", ui},          {0, "Arm", ui},        {0, "Arm/Hand", ui}, {0, "Hidden", ui},  // the template's own layers give way
      {0, "Plain", ui},     {0, "Own", 3},         {0, "Own/Deep", ui},                     // an added child keeps its own
      {0, "Inner", 4},      {0, "Inner/Arm/Hand", 4},                                       // so does an inner instance
      {1, "", 2},           {1, "Arm", 2},                                                  // a layer by number
      {2, "", Layers::NameToIndex("RoadRay")}, {2, "Arm", 5},                               // without: as in the file
  };
  for (const Case& c : cases) EXPECT_EQ(layerOf(c.root, c.path), c.layer) << roots[c.root]->Name() << "/" << c.path;
}

TEST_F(TemplateTest, AReferenceCanNameTheKthSiblingOfAName) {
  std::vector<GameObject*> roots = runtime.LoadScene("Layered");
  // The picker is in the fourth root and the siblings it chooses from are under the fifth, so
  // these references also cross from one root to another.
  const Probe& picker = *roots[3]->GetComponent<Probe>();
  Transform& twins = roots[4]->GetTransform();
  EXPECT_EQ(picker.target.Get(), &twins.GetChild(1).GetGameObject());  // inactive ones count
  EXPECT_EQ(picker.anchor.Get(), &twins.GetChild(0));                  // no index: the first
  // The path goes on below the chosen sibling, down to the hand's probe in the third one.
  EXPECT_EQ(picker.peer.Get(), &*twins.GetChild(2).Find("Arm/Hand")->GetGameObject().GetComponent<Probe>());
  // The scene below has one Kid under Twins, so Kid[3] is past the end, while Kid[x] and Kid[ hold
  // no complete index. An index on the root, as in Twins[1]/Kid, is refused here as well.
  for (const char* bad : {"Twins/Kid[3]", "Twins/Kid[x]", "Twins/Kid[", "Twins[1]/Kid"}) {
    SCOPED_TRACE(bad);
    std::string text = std::string(R"({"objects": [{"name": "P", "components": [{"type": "Probe", "target": ")") + bad +
                       R"("}]}, {"name": "Twins", "children": [{"name": "Kid"}]}]})";
    // References are checked while parsing, so a bad one throws before there is any object.
    EXPECT_THROW(Template::ParseScene(text, "bad.scene.json", runtime.GetTypes()), TemplateError);
  }
}

TEST_F(TemplateTest, RefusedSceneBuildsNothing) {
  try {
    // The fault lies in the second object of the file, yet the first must not be built either.
    // References therefore have to be checked for the whole scene before building starts.
    runtime.LoadScene("Broken");
    FAIL() << "the dangling reference was accepted";
  } catch (const TemplateError& e) {
    EXPECT_EQ(e.File(), "Broken.scene.json");
    EXPECT_EQ(e.JsonPath(), "/objects/1/components/0/target");
  }
  EXPECT_EQ(scene().ObjectCount(), 0u);
  EXPECT_TRUE(g_awakened.empty());
  // A scene that cannot be found gives the same exception type as one that is malformed.
  EXPECT_THROW(runtime.LoadScene("Missing"), TemplateError);
}

TEST_F(TemplateTest, TemplateThatIncludesItselfIsRefused) {
  // Without this check, loading would follow the inclusion again and again without end.
  EXPECT_THROW(Load("Loop"), TemplateError);
  // Capturing begins after the throwing load, so the count covers only the LoadTemplate call that
  // follows.
  LogCapture log;
  // The same fault through the other entry point: one logged error and a null result in place of
  // an exception. It also shows that the failed load before it left no usable template behind.
  EXPECT_EQ(runtime.GetAssets().LoadTemplate("Loop"), nullptr);
  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_EQ(runtime.GetAssets().LoadTemplate("NoSuchTemplate"), nullptr);
}

// One fault per row: the error names the file and the JSON path of the fault.
TEST_F(TemplateTest, FaultsAreRefusedWithFileAndPath) {
  struct Case {
    const char* text;
    // Array positions count from 0, and an empty pointer means the document as a whole, as for a
    // missing name or text that is not JSON.
    const char* pointer;
    const char* says;
  };
  // Some rows differ only slightly. Target "B" is dangling because A has no such child, while peer
  // "B" finds the child but no Probe on it. The number 3000000000 is a valid integer above the int
  // limit of 2147483647. And 1e400 is too large even for a double, so the text fails as JSON, with
  // no path to an element.
  const Case cases[] = {
      {R"({"name": "A", "components": [{"type": "Nope"}]})", "/components/0/type", "unknown component type \"Nope\""},
      {R"({"name": "A", "components": [{"type": "Probe", "colour": 1}]})", "/components/0/colour",
       "unknown field \"colour\""},
      {R"({"name": "A", "components": [{"type": "Probe", "count": 1.5}]})", "/components/0/count", "expected an integer"},
      {R"({"name": "A", "components": [{"type": "Probe", "count": 3000000000}]})", "/components/0/count",
       "out of range"},
      {R"({"name": "A", "components": [{"type": "Probe", "flag": 1}]})", "/components/0/flag", "expected true or false"},
      {R"({"name": "A", "components": [{"type": "Probe", "offset": [1, 2]}]})", "/components/0/offset",
       "an array of 3 numbers"},
      {R"({"name": "A", "components": [{"type": "Probe", "tint": "#12345"}]})", "/components/0/tint", "#RRGGBB"},
      {R"({"name": "A", "components": [{"type": "Probe", "numbers": [1, "2"]}]})", "/components/0/numbers/1",
       "expected an integer"},
      {R"({"name": "A", "components": [{"type": "Probe", "target": "B"}]})", "/components/0/target",
       "dangling reference"},
      {R"({"name": "A", "children": [{"name": "B"}], "components": [{"type": "Probe", "peer": "B"}]})",
       "/components/0/peer", "has no Probe"},
      {R"({"name": "A", "components": [{"type": "Holder", "marker": "."}]})", "/components/0/marker", "has no Marker"},
      {R"({"name": "A", "components": [{"type": "Probe", "onClick": [{"target": ".", "component": "Probe", "operation": "Pong"}]}]})",
       "/components/0/onClick/0/operation", "no operation \"Pong\""},
      {R"({"name": "A", "colour": "red"})", "/colour", "unknown member"},
      {R"({"children": []})", "", "missing \"name\""},
      {R"({"name": "A", "layer": "Sky"})", "/layer", "unknown layer"},
      {R"({"name": "A", "children": [{"template": "Parts/Widget", "layer": 32}]})", "/children/0/layer", "out of range"},
      {R"({"name": "A", "children": [{"template": "Nowhere"}]})", "/children/0/template", "no template \"Nowhere\""},
      {R"({"name": "A", )", "", "not JSON"},
      {R"({"name": "A", "position": [1e400, 0, 0]})", "", "not JSON"},
      {R"([1, 2])", "", "one object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // The last argument loads nested templates by name. For "Nowhere" the error must still name
      // bad.prefab.json, the file that asks for it, and the place where it does.
      Template::Parse(c.text, "bad.prefab.json", runtime.GetTypes(), [this](std::string_view p) { return Load(p); });
      // Unlike FAIL, this does not leave the test, so the remaining rows still run.
      ADD_FAILURE() << "accepted";
    } catch (const TemplateError& e) {
      EXPECT_EQ(e.File(), "bad.prefab.json");
      EXPECT_EQ(e.JsonPath(), c.pointer);
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      // Searching backwards from position 0 can only match at the start, so this checks that the
      // message begins with the file name.
      EXPECT_EQ(std::string(e.what()).rfind("bad.prefab.json at ", 0), 0u) << e.what();
    }
  }
  EXPECT_EQ(scene().ObjectCount(), 0u);
}

// A value of the wrong kind or size is worded in full, with the place of the very element.
TEST_F(TemplateTest, ValueFaultsAreWordedInFull) {
  // Here the message is compared as a whole, while the table in the test above looks for a part of
  // it.
  struct Case {
    const char* text;
    const char* what;
  };
  // The values 1e39 and 1e300 fit a double but not a float, whose limit is about 3.4e38, so they
  // parse as JSON and are refused at their own element. The path /points/1/1 is the y of the
  // second point. A wrong value for a whole field names the field and its type; a wrong element
  // inside an array gets the short wording.
  const Case cases[] = {
      {R"({"name": 5})", "bad.prefab.json at /name: expected a string"},
      {R"({"name": "A", "active": 1})", "bad.prefab.json at /active: expected true or false"},
      {R"({"name": "A", "position": [1, "2", 0]})", "bad.prefab.json at /position/1: expected a number"},
      {R"({"name": "A", "scale": [1, 1e39, 1]})", "bad.prefab.json at /scale/1: number out of range of a float"},
      {R"({"name": "A", "rotation": {"x": 0}})",
       "bad.prefab.json at /rotation: expected an array of 3 numbers, got an object"},
      {R"({"name": "A", "components": [{"type": "Probe", "speed": "fast"}]})",
       "bad.prefab.json at /components/0/speed: expected a number for float field \"speed\", got a string"},
      {R"({"name": "A", "components": [{"type": "Probe", "speed": -1e39}]})",
       "bad.prefab.json at /components/0/speed: number out of range of a float"},
      {R"({"name": "A", "components": [{"type": "Probe", "label": 5}]})",
       "bad.prefab.json at /components/0/label: expected a string for string field \"label\", got an integer"},
      {R"({"name": "A", "components": [{"type": "Probe", "flag": null}]})",
       "bad.prefab.json at /components/0/flag: expected true or false for bool field \"flag\", got null"},
      {R"({"name": "A", "components": [{"type": "Probe", "target": 5}]})",
       "bad.prefab.json at /components/0/target: expected an object path or null for object reference field "
       "\"target\", got an integer"},
      {R"({"name": "A", "components": [{"type": "Probe", "numbers": 5}]})",
       "bad.prefab.json at /components/0/numbers: expected an array for array field \"numbers\", got an integer"},
      {R"({"name": "A", "components": [{"type": "Probe", "tint": [1, 0]}]})",
       "bad.prefab.json at /components/0/tint: expected an array of 3 to 4 numbers, got an array"},
      {R"({"name": "A", "components": [{"type": "Probe", "extra": [1, 2, 3, true]}]})",
       "bad.prefab.json at /components/0/extra/3: expected a number"},
      {R"({"name": "A", "components": [{"type": "Probe", "points": [[0, 0, 0], [0, 1e300, 0]]}]})",
       "bad.prefab.json at /components/0/points/1/1: number out of range of a float"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // No loader is passed, as none of these rows nests a template.
      Template::Parse(c.text, "bad.prefab.json", runtime.GetTypes());
      ADD_FAILURE() << "accepted";
    } catch (const TemplateError& e) {
      EXPECT_EQ(std::string(e.what()), c.what);
    }
  }
}

// Damaged files of every shape: each is refused with a TemplateError or, when it still
// makes sense, builds; nothing else escapes and nothing crashes (the sanitizers watch).
TEST_F(TemplateTest, MutatedFilesAreRefusedOrBuiltNeverCrash) {
  const std::string original = *runtime.GetAssets().ReadFile("Parts/Widget.prefab.json");
  // Pieces that are mostly valid JSON but land in the wrong place, so that many mutants get past
  // the JSON reader and reach the checks behind it. 2147483648 is one above the largest int.
  const char* tokens[] = {"null", "\".\"", "\"Arm/Nowhere\"", "[]", "{}", "-1", "1e40", "\"#zz\"", "[1,2,3]", "true",
                          "{\"template\": \"Parts/Widget\"}", "\"\"", "2147483648"};
  // With a fixed seed each run makes the same mutants, so a failing round can be repeated. The
  // plain remainders below keep that true across standard libraries, whose distributions may
  // differ.
  std::mt19937 rng(20261223);
  int accepted = 0;
  for (int round = 0; round < 1500; ++round) {
    std::string text = original;
    // One to three edits a round, each applied to the result of the one before.
    for (int edits = 1 + static_cast<int>(rng() % 3); edits > 0; --edits) {
      // Needs a text that is not empty, since a remainder by 0 is undefined. The check at the end
      // of the loop body keeps it so.
      size_t at = rng() % text.size();
      size_t len = 1 + rng() % 12;
      switch (rng() % 4) {
        case 0: text[at] = static_cast<char>(rng() % 128); break;
        // Erase, substr and replace cut a length that runs past the end, so at + len needs no
        // check.
        case 1: text.erase(at, len); break;
        case 2: text.insert(at, text.substr(at, len)); break;
        default: text.replace(at, len, tokens[rng() % std::size(tokens)]); break;
      }
      if (text.empty()) text.push_back('{');
    }
    try {
      TemplatePtr tpl = Template::Parse(text, "mutant.prefab.json", runtime.GetTypes(),
                                        [this](std::string_view p) { return Load(p); });
      // Building stays inside the try, so a TemplateError thrown at this point counts as a refusal
      // too. Other exceptions are not caught and fail the test.
      scene().Destroy(Instantiate(*tpl, nullptr));
      ++accepted;
    } catch (const TemplateError&) {
    }
  }
  // Each accepted mutant was destroyed in its own round, so after one more frame the scene must be
  // empty.
  runtime.Step(1 / 60.0f);
  EXPECT_EQ(scene().ObjectCount(), 0u);
  EXPECT_GT(accepted, 0);  // some mutants stay valid, so building them is exercised too
}

}  // namespace
}  // namespace rt
