#pragma once
// Handles to scene objects and what hangs off them (transforms, components).
// A handle holds the object's slot and generation; once the object is removed
// the generation moves on and every old handle reads as none.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace rt {

/// Slot and generation of a scene object; generation 0 is none.
struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool operator==(const ObjectId&) const = default;
};

/// Thrown when a handle to a removed object is used; the error boundary logs it.
class DeadHandleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace detail {
/// Process-wide slot table. It never shrinks, so a handle kept past the end of a
/// runtime (tests make many) still reads as none.
class ObjectSlots {
 public:
  static ObjectId Allocate();
  static void Release(ObjectId id);
  static bool Alive(ObjectId id) {
    return id.generation != 0 && id.index < s_generations.size() &&
           s_generations[id.index] == id.generation;
  }
  static size_t LiveCount() { return s_live; }

 private:
  static inline std::vector<uint32_t> s_generations;
  static inline std::vector<uint32_t> s_free;
  static inline size_t s_live = 0;
};
[[noreturn]] void ThrowDeadHandle(const char* what);
}  // namespace detail

/// A reference to a scene object, its transform or one of its components, that reads
/// as none once the object is removed. `==` is identity; two dead handles are equal.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* ptr, ObjectId owner) : m_ptr(ptr), m_owner(ptr ? owner : ObjectId{}) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : m_ptr(other.Get()), m_owner(m_ptr ? other.Owner() : ObjectId{}) {}

  /// The target, or nullptr when it is gone.
  T* Get() const { return detail::ObjectSlots::Alive(m_owner) ? m_ptr : nullptr; }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const { return &**this; }
  T& operator*() const {
    T* p = Get();
    if (!p) detail::ThrowDeadHandle(m_ptr ? "use of a removed object" : "use of a none reference");
    return *p;
  }
  /// Id of the object that owns the target.
  ObjectId Owner() const { return m_owner; }

  template <class U>
  bool operator==(const Ref<U>& other) const {
    return static_cast<const void*>(Get()) == static_cast<const void*>(other.Get());
  }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }

 private:
  T* m_ptr = nullptr;
  ObjectId m_owner;
};

}  // namespace rt
