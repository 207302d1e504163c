#pragma once
// The base of the one-per-scene managers: the first component of type T to be created
// (and still alive) is T::Instance(); nothing is created lazily or searched for.

#include <type_traits>

#include "rt/core/GameObject.h"

namespace game {

template <class T>
class SingletonComponent : public rt::Component {
 public:
  /// The registered component, or none.
  static rt::Ref<T> Instance() { return uniqueInstance; }
  /// True while a component of type T is registered.
  static bool Exists() { return static_cast<bool>(uniqueInstance); }

  /// Registers this component as the instance unless a live one already is. Subclasses
  /// that override it call this first.
  void Awake() override {
    static_assert(std::is_base_of_v<SingletonComponent<T>, T>, "T must derive from SingletonComponent<T>");
    if (uniqueInstance) return;
    uniqueInstance = rt::RefOf(static_cast<T&>(*this));
  }
  /// Forgets the registration when it is this component's.
  void OnDestroy() override {
    if (uniqueInstance.Get() == static_cast<T*>(this)) {
      uniqueInstance = {};
    }
  }

 protected:
  /// The S on this component's object, added when there is none.
  template <class S>
  S& AddComponent() {
    if (auto existing = GetGameObject().template GetComponent<S>()) return *existing;
    return GetGameObject().template AddComponent<S>();
  }

 private:
  static inline rt::Ref<T> uniqueInstance;
};

}  // namespace game
