#pragma once
// The stage builder's surroundings without the rest of the game: a road root and the level
// list and game flow managers, with the start-up sequence kept off. The level checker, the
// build benchmark, the fuzz target and the builder's tests lay stages out in it.

#include "core/GameConfig.h"
#include "core/GameLogic.h"
#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"

namespace game {

class StandaloneStage {
 public:
  /// Makes the road root and the managers in the runtime's scene. Templates that name the
  /// game's components need them registered (game::RegisterGameTypes).
  explicit StandaloneStage(rt::Runtime& runtime);

  rt::GameObject& Root() const { return *m_root; }
  GameConfig& Config() const { return *m_config; }
  GameLogic& Logic() const { return *m_logic; }
  /// Removes every child of the road root, as a stage start does, and steps one frame so
  /// that the removal is carried out.
  void Clear();

 private:
  rt::Runtime& m_runtime;
  rt::GameObject* m_root;
  GameConfig* m_config;
  GameLogic* m_logic;
};

}  // namespace game
