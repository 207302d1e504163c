#pragma once
// An event bound in scene data: a list of (object, component type, operation). The UI
// widgets raise them (a button's click, a toggle's value change).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rt/core/ComponentType.h"
#include "rt/core/Handle.h"

namespace rt {

class GameObject;

class Event {
 public:
  struct Binding {
    Ref<GameObject> target;
    const ComponentType* type = nullptr;
    std::string operation;
    const OperationFn* fn = nullptr;  // looked up on the type when bound
  };

  /// Adds a binding; false (and nothing added) when the type has no such operation.
  bool Bind(Ref<GameObject> target, const ComponentType& type, const std::string& operation);
  /// Adds a listener in code (called after the bindings).
  void AddListener(std::function<void()> listener);
  void RemoveAllListeners() { m_listeners.clear(); }
  /// Calls each binding on the first component of its type on its object (a gone object
  /// or missing component is logged), then each listener; each under the error boundary.
  void Invoke() const;
  const std::vector<Binding>& Bindings() const { return m_bindings; }
  bool Empty() const { return m_bindings.empty() && m_listeners.empty(); }

 private:
  std::vector<Binding> m_bindings;
  // Shared, so that a raise can hold on to them without copying the callables.
  std::vector<std::shared_ptr<const std::function<void()>>> m_listeners;
};

}  // namespace rt
