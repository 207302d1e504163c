#pragma once
// The game in a runtime of its own for the scene-level suites: the shipped assets (or a
// fixture folder) with the game's types registered, a scene loaded as it ships or with its
// JSON changed first, and what those suites ask between frames.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GameSteps.h"
#include "GameTypes.h"
#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"
#include "rt/core/Transform.h"
#include "rt/data/Assets.h"
#include "rt/data/Template.h"

namespace gametest {

class SceneTestContext {
 public:
  /// The shipped assets, without an ad network.
  static rt::RuntimeOptions ShippedAssets() {
    rt::RuntimeOptions o;
    o.assetsDir = SPLITSTRIDE_ASSETS;
    o.adNetwork = false;
    return o;
  }

  explicit SceneTestContext(const rt::RuntimeOptions& options = ShippedAssets()) : m_runtime(options) {
    game::RegisterGameTypes(m_runtime.GetTypes());
  }

  /// The scene at that resource path, optionally with its JSON changed first; no frame is
  /// stepped.
  void LoadScene(const std::string& path, const std::function<void(nlohmann::json&)>& edit = {}) {
    if (!edit) {
      m_runtime.LoadScene(path);
      return;
    }
    auto file = rt::Assets::Current().Resolve(path, ".scene.json");
    auto text = rt::Assets::Current().ReadFile(path + ".scene.json");
    ASSERT_TRUE(file && text);
    nlohmann::json scene = nlohmann::json::parse(*text);
    edit(scene);
    auto tpl = rt::Template::ParseScene(scene.dump(), file->string(), m_runtime.GetTypes(), [](std::string_view p) {
      return rt::Assets::Current().LoadTemplateOrThrow(p);
    });
    tpl->InstantiateAll(m_runtime.GetScene());
  }

  /// Runs fn in the next frame where the screens' buttons make their calls.
  template <class F>
  void StepCalling(F fn) {
    gametest::StepCalling(m_runtime, fn);
  }
  /// Steps until done() holds or the time is up; whether it holds.
  bool RunUntil(const std::function<bool()>& done, float maxSeconds = 30) {
    for (float t = 0; t < maxSeconds && !done(); t += kFrame) m_runtime.Step(kFrame);
    return done();
  }

  std::vector<uint64_t> Played(const std::string& clip) { return PlayedFrames(m_runtime, clip); }
  static bool Shown(const char* screen) { return gametest::Shown(screen); }

  /// The object tagged "RoadRoot", under which the stage's pieces are built.
  static rt::Transform& Road() { return rt::GameObject::FindWithTag("RoadRoot")->GetTransform(); }
  /// The names of the children of `road`, in order.
  static std::vector<std::string> ChildNames(const rt::Transform& road) {
    std::vector<std::string> names;
    for (int i = 0; i < road.ChildCount(); ++i) names.push_back(road.GetChild(i).GetGameObject().Name());
    return names;
  }
  /// The road piece of that name under the road root, or nullptr.
  static rt::GameObject* Piece(const std::string& name) {
    rt::Transform& road = Road();
    for (int i = 0; i < road.ChildCount(); ++i)
      if (road.GetChild(i).GetGameObject().Name() == name) return &road.GetChild(i).GetGameObject();
    return nullptr;
  }

  rt::Runtime m_runtime;
};

}  // namespace gametest
