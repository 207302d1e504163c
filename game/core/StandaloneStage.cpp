#include "core/StandaloneStage.h"

namespace game {

StandaloneStage::StandaloneStage(rt::Runtime& runtime) : m_runtime(runtime) {
  m_root = &runtime.GetScene().CreateObject("RoadRoot");
  m_root->SetTag("RoadRoot");
  rt::GameObject& manager = runtime.GetScene().CreateObject("GameManager");
  m_config = &manager.AddComponent<GameConfig>();
  m_logic = &manager.AddComponent<GameLogic>();
  // Only the builder is wanted: GameLogic's start step would run the whole start-up.
  m_logic->SetEnabled(false);
}

void StandaloneStage::Clear() {
  rt::Transform& root = m_root->GetTransform();
  for (int i = root.ChildCount() - 1; i >= 0; --i) rt::Destroy(root.GetChild(i).GetGameObject());
  m_runtime.Step(1.0f / 60.0f);
}

}  // namespace game
