#include "rt/core/Event.h"

#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Scene.h"

namespace rt {

bool Event::Bind(Ref<GameObject> target, const ComponentType& type, const std::string& operation) {
  const OperationFn* fn = type.FindOperation(operation);
  if (!fn) return false;
  m_bindings.push_back({std::move(target), &type, operation, fn});
  return true;
}

void Event::Invoke() const {
  // Copies: a handler may rebind or clear this very event.
  auto bindings = m_bindings;
  auto listeners = m_listeners;
  for (const Binding& b : bindings) {
    GameObject* obj = b.target.Get();
    Component* c = obj ? obj->FindComponent(*b.type) : nullptr;
    if (!c) {
      Log::Error("event " + b.type->Name() + "." + b.operation + ": target is gone");
      continue;
    }
    Scene::Guard(b.operation, c, [&] { (*b.fn)(*c); });
  }
  for (const auto& l : listeners) Scene::Guard("event listener", nullptr, l);
}

}  // namespace rt
