/*
 * Creates small manager components in a real runtime and checks which object each type's static
 * Instance() and Exists() report as they come and go. A manager registers while it is being added,
 * so most checks read the result straight after Make, without stepping a frame. Removal does need
 * a frame, which DestroyNow runs. The registration belongs to the type and not to a runtime, so
 * the tests depend on each fixture's runtime clearing it when it ends.
 */
#include "core/SingletonComponent.h"

#include <gtest/gtest.h>

#include "rt/core/Runtime.h"

namespace {

// Stand-ins for the game's managers; each one has its own registration.
class FlowManager : public game::SingletonComponent<FlowManager> {
  RT_COMPONENT(FlowManager)
};

class DataManager : public game::SingletonComponent<DataManager> {
  RT_COMPONENT(DataManager)
};

// Like the managers that do their own set-up at creation: base hook first.
class SelfAwareManager : public game::SingletonComponent<SelfAwareManager> {
  RT_COMPONENT(SelfAwareManager)

 public:
  // Instance() equals this only for the manager that got registered, so a second one created while
  // the first lives records false here.
  void Awake() override {
    SingletonComponent::Awake();
    registeredBeforeOwnWork = Instance().Get() == this && Exists();
  }
  bool registeredBeforeOwnWork = false;
};

// Opens up the helper that fetches or adds a sibling component.
class AddingManager : public game::SingletonComponent<AddingManager> {
  RT_COMPONENT(AddingManager)

 public:
  template <class S>
  S& Sibling() {
    return AddComponent<S>();
  }
};

// Reads a manager in its start step, as the game's start-up does.
class StartReader : public rt::Component {
  RT_COMPONENT(StartReader)

 public:
  // Keeps a plain pointer, which stays null if no manager was registered by the time this runs.
  void Start() override { seen = FlowManager::Instance().Get(); }
  FlowManager* seen = nullptr;
};

class SingletonComponentTest : public ::testing::Test {
 protected:
  // An instance surviving from another test would turn this test's first manager into a second
  // one, and the "first created" checks would fail for the wrong reason.
  void SetUp() override {
    ASSERT_FALSE(FlowManager::Exists()) << "left over from an earlier test";
    ASSERT_FALSE(DataManager::Exists()) << "left over from an earlier test";
  }

  template <class T>
  T& Make(const char* name) {
    return m_runtime.GetScene().CreateObject(name).AddComponent<T>();
  }
  // Destroy is deferred: the component goes at the destruction step of the frame.
  void DestroyNow(rt::Component& c) {
    // The whole object goes, with its other components, so the caller's reference to c must not be
    // used after the step.
    rt::Destroy(c.GetGameObject());
    m_runtime.Step(1.0f / 60.0f);
  }

  rt::Runtime m_runtime;
};

TEST_F(SingletonComponentTest, FirstCreatedIsTheInstanceAndOutlivesASecond) {
  EXPECT_FALSE(FlowManager::Instance());

  FlowManager& first = Make<FlowManager>("first");
  FlowManager& second = Make<FlowManager>("second");
  EXPECT_EQ(FlowManager::Instance().Get(), &first);
  EXPECT_TRUE(FlowManager::Exists());

  // Removing a manager that is not the registered one must leave the registration alone.
  DestroyNow(second);
  EXPECT_EQ(FlowManager::Instance().Get(), &first);
  EXPECT_TRUE(FlowManager::Exists());
}

TEST_F(SingletonComponentTest, DestroyingTheInstanceLeavesNoneUntilTheNextIsCreated) {
  FlowManager& first = Make<FlowManager>("first");
  Make<FlowManager>("unregistered");  // created while first was registered
  DestroyNow(first);

  EXPECT_FALSE(FlowManager::Instance());
  EXPECT_FALSE(FlowManager::Exists()) << "the survivor is not promoted";
  // One more frame shows that the survivor does not register itself later either.
  m_runtime.Step(1.0f / 60.0f);
  EXPECT_FALSE(FlowManager::Instance());

  FlowManager& next = Make<FlowManager>("next");
  EXPECT_EQ(FlowManager::Instance().Get(), &next);
  EXPECT_TRUE(FlowManager::Exists());
}

TEST_F(SingletonComponentTest, TypesAreIndependent) {
  FlowManager& flow = Make<FlowManager>("flow");
  EXPECT_FALSE(DataManager::Instance());
  EXPECT_FALSE(DataManager::Exists());

  DataManager& data = Make<DataManager>("data");
  EXPECT_EQ(FlowManager::Instance().Get(), &flow);
  EXPECT_EQ(DataManager::Instance().Get(), &data);

  DestroyNow(flow);
  EXPECT_FALSE(FlowManager::Exists());
  EXPECT_EQ(DataManager::Instance().Get(), &data);
  EXPECT_TRUE(DataManager::Exists());
}

TEST_F(SingletonComponentTest, OverridingAwakeRegistersBeforeTheSubclassWork) {
  SelfAwareManager& manager = Make<SelfAwareManager>("shop");
  EXPECT_TRUE(manager.registeredBeforeOwnWork);
  // Its Awake runs too, but the first manager keeps the registration, so the flag follows
  // registration and not mere creation.
  SelfAwareManager& late = Make<SelfAwareManager>("late");
  EXPECT_FALSE(late.registeredBeforeOwnWork);
  EXPECT_EQ(SelfAwareManager::Instance().Get(), &manager);
}

TEST_F(SingletonComponentTest, RegisteredOnAnInactiveObjectAndBeforeAnyStart) {
  // The reader is created first, so only creation-time registration can serve its Start.
  StartReader& reader = Make<StartReader>("reader");
  rt::GameObject& holder = m_runtime.GetScene().CreateObject("holder");
  // Switched off before the manager is added, so the manager never sees an active object.
  holder.SetActive(false);
  FlowManager& flow = holder.AddComponent<FlowManager>();
  EXPECT_EQ(FlowManager::Instance().Get(), &flow);

  m_runtime.Step(1.0f / 60.0f);
  EXPECT_EQ(reader.seen, &flow);
}

TEST_F(SingletonComponentTest, AddComponentReusesTheSiblingItFinds) {
  AddingManager& manager = Make<AddingManager>("manager");
  DataManager& added = manager.Sibling<DataManager>();
  EXPECT_EQ(&added.GetGameObject(), &manager.GetGameObject());
  EXPECT_EQ(&manager.Sibling<DataManager>(), &added);
  // The two are AddingManager and one DataManager; the second Sibling call added nothing.
  EXPECT_EQ(manager.GetGameObject().Components().size(), 2u);
  EXPECT_EQ(DataManager::Instance().Get(), &added) << "the added component was created like any other";
}

TEST_F(SingletonComponentTest, EndOfTheRuntimeUnregisters) {
  {
    // Lives beside the fixture's own runtime, and leaving the block ends it with no Destroy call
    // or frame step.
    rt::Runtime inner;
    inner.GetScene().CreateObject("flow").AddComponent<FlowManager>();
    EXPECT_TRUE(FlowManager::Exists());
  }
  EXPECT_FALSE(FlowManager::Exists());
  EXPECT_FALSE(FlowManager::Instance());
}

}  // namespace
