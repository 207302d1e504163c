#include "rt/core/Event.h"

#include <deque>

#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Scene.h"

namespace rt {

namespace {
// Copies: a handler may rebind or clear the event it runs from, or raise another. Each depth
// of raising has its lists, kept from one raise to the next so that a tap allocates nothing.
struct Copy {
  std::vector<Event::Binding> bindings;
  std::vector<std::shared_ptr<const std::function<void()>>> listeners;
};
thread_local std::deque<Copy> t_copies;  // a deque: deeper raises leave the outer ones in place
thread_local size_t t_depth = 0;
// Depths readied when events are bound: a handler raising another event is the deepest the
// game goes.
constexpr size_t kReadyDepths = 2;

// Room for raising an event of `bindings` bindings (the longest operation named `name`
// characters) and `listeners` listeners, taken while the scene is being set up.
void Ready(size_t bindings, size_t name, size_t listeners) {
  while (t_copies.size() < kReadyDepths) t_copies.emplace_back();
  for (Copy& c : t_copies) {
    if (c.bindings.size() < bindings) c.bindings.resize(bindings);
    for (Event::Binding& b : c.bindings)
      if (b.operation.capacity() < name) b.operation.reserve(name);
    if (c.listeners.capacity() < listeners) c.listeners.reserve(listeners);
  }
}
}  // namespace

bool Event::Bind(Ref<GameObject> target, const ComponentType& type, const std::string& operation) {
  const OperationFn* fn = type.FindOperation(operation);
  if (!fn) return false;
  m_bindings.push_back({std::move(target), &type, operation, fn});
  Ready(m_bindings.size(), operation.size(), m_listeners.size());
  return true;
}

void Event::AddListener(std::function<void()> listener) {
  m_listeners.push_back(std::make_shared<const std::function<void()>>(std::move(listener)));
  Ready(m_bindings.size(), 0, m_listeners.size());
}

void Event::Invoke() const {
  std::deque<Copy>& copies = t_copies;
  size_t& depth = t_depth;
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
  // Element by element over the kept ones, so their operation names keep their buffers.
  if (copy.bindings.size() < m_bindings.size()) copy.bindings.resize(m_bindings.size());
  for (size_t i = 0; i < m_bindings.size(); ++i) copy.bindings[i] = m_bindings[i];
  copy.listeners.assign(m_listeners.begin(), m_listeners.end());
  const size_t count = m_bindings.size();
  const auto& listeners = copy.listeners;
  for (size_t i = 0; i < count; ++i) {
    const Binding& b = copy.bindings[i];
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
