#include "rt/core/Event.h"

#include <deque>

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
  // Copies: a handler may rebind or clear this very event, or raise another. Each depth of
  // raising has its lists, kept from one raise to the next so that a tap allocates nothing.
  struct Copy {
    std::vector<Binding> bindings;
    std::vector<std::shared_ptr<const std::function<void()>>> listeners;
  };
  thread_local std::deque<Copy> copies;  // a deque: deeper raises leave the outer ones in place
  thread_local size_t depth = 0;
  if (copies.size() == depth) copies.emplace_back();
  Copy& copy = copies[depth];
  struct Depth {
    size_t& d;
    Copy& c;
    explicit Depth(size_t& d_, Copy& c_) : d(d_), c(c_) { ++d; }
    ~Depth() {
      --d;
      c.listeners.clear();  // a listener removed meanwhile goes now
    }
  } hold(depth, copy);
  copy.bindings.assign(m_bindings.begin(), m_bindings.end());
  copy.listeners.assign(m_listeners.begin(), m_listeners.end());
  const std::vector<Binding>& bindings = copy.bindings;
  const auto& listeners = copy.listeners;
  for (const Binding& b : bindings) {
    GameObject* obj = b.target.Get();
    Component* c = obj ? obj->FindComponent(*b.type) : nullptr;
    if (!c) {
      Log::Error("event " + b.type->Name() + "." + b.operation + ": target is gone");
      continue;
    }
    Scene::Guard(b.operation, c, [&] { (*b.fn)(*c); });
  }
  for (const auto& l : listeners) Scene::Guard("event listener", nullptr, *l);
}

}  // namespace rt
