#pragma once
// Shared by the runtime core tests: a runtime stepped by hand with a fixed dt, a component
// that writes every hook call into one list, and frame systems that mark their steps there.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"

namespace rttest {

/// Every call seen in the current test, in order ("obj.Start", "tweens", ...).
inline std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
inline void Note(std::string what) { Calls().push_back(std::move(what)); }

/// Set by the renderer marker, cleared by the input step: tells a step 7 resume from a
/// step 13 one.
inline bool& Drawn() {
  static bool drawn = false;
  return drawn;
}
/// "3" for the routine step of frame 3, "3e" for its end-of-frame step.
inline std::string Where() {
  return std::to_string(rt::Time::FrameCount()) + (Drawn() ? "e" : "");
}

/// Records each hook as "<object>.<Hook>"; tests hang behaviour on the callbacks.
class Recorder : public rt::Component {
  RT_COMPONENT(Recorder)

 public:
  void Awake() override { Hook("Awake"); }
  void OnEnable() override { Hook("OnEnable"); }
  void OnDisable() override { Hook("OnDisable"); }
  void Start() override {
    Hook("Start");
    if (onStart) onStart(*this);
  }
  void Update() override {
    Hook("Update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override {
    Hook("LateUpdate");
    if (onLateUpdate) onLateUpdate(*this);
  }
  void OnDestroy() override {
    Hook("OnDestroy");
    if (onDestroy) onDestroy(*this);
  }

  std::function<void(Recorder&)> onStart, onUpdate, onLateUpdate, onDestroy;

 protected:
  void Hook(const char* name) { Note(GetGameObject().Name() + "." + name); }
};

/// A recorder of a given execution order.
template <int N>
class OrderedRecorder : public Recorder {
  RT_COMPONENT(OrderedRecorder)

 public:
  static void Describe(rt::TypeBuilder<OrderedRecorder>& b) { b.Order(N); }
};

/// Notes its name when the runtime runs it; the renderer one also sets Drawn().
class MarkerSystem : public rt::FrameSystem {
 public:
  MarkerSystem(std::string name, bool draws = false) : m_name(std::move(name)), m_draws(draws) {}
  void Step() override {
    Note(m_name);
    if (m_draws) Drawn() = true;
  }

 private:
  std::string m_name;
  bool m_draws;
};

/// Notes the input step and clears Drawn() for the new frame.
class MarkerInput : public rt::InputSource {
 public:
  void Poll(rt::InputState&, uint64_t) override {
    Note("input");
    Drawn() = false;
  }
};

/// A fresh runtime per test, with markers attached at every system step.
class RuntimeTest : public ::testing::Test {
 public:
  RuntimeTest() {
    Calls().clear();
    Drawn() = false;
    runtime.SetPhysics(&m_physics);
    runtime.SetTweens(&m_tweens);
    runtime.SetAnimation(&m_animation);
    runtime.SetRenderer(&m_renderer);
    runtime.GetInput().SetSource(&m_input);
  }

  rt::GameObject& Make(std::string name, rt::GameObject* parent = nullptr) {
    return runtime.GetScene().CreateObject(std::move(name), parent ? &parent->GetTransform() : nullptr);
  }
  /// A new object carrying a Recorder; Calls() is cleared after its Awake and OnEnable.
  Recorder& MakeRecorder(std::string name, rt::GameObject* parent = nullptr) {
    Recorder& r = Make(std::move(name), parent).AddComponent<Recorder>();
    Calls().clear();
    return r;
  }
  /// Runs one frame and gives back only the calls made during it.
  std::vector<std::string> Step(float dt = 0.25f) {
    Calls().clear();
    runtime.Step(dt);
    return Calls();
  }
  /// The calls of the last frame that name `obj`, hooks only.
  static std::vector<std::string> Of(const std::vector<std::string>& calls, const std::string& obj) {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c.rfind(obj + ".", 0) == 0) out.push_back(c);
    return out;
  }

  // Before the runtime, so they outlive it.
  MarkerSystem m_physics{"physics"}, m_tweens{"tweens"}, m_animation{"animation"}, m_renderer{"draw", true};
  MarkerInput m_input;
  rt::Runtime runtime;
};

}  // namespace rttest
