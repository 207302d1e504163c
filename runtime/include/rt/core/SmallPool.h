#pragma once
// Storage for scene objects and components. A stage change frees tens of thousands of
// them and the next frame makes as many again; the general heap then spends most of the
// build sorting freed chunks. These come from free lists per size instead, refilled from
// large blocks that are kept for reuse. Main thread only, as are the scene's objects.

#include <cstddef>

namespace rt::detail {

class SmallPool {
 public:
  /// Storage for `size` bytes (suitably aligned for any object).
  static void* Allocate(std::size_t size);
  /// Gives back storage of that size from Allocate.
  static void Free(void* p, std::size_t size) noexcept;
};

/// An allocator over the pools, for what the standard library allocates on our behalf
/// (allocate_shared's block).
template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(SmallPool::Allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { SmallPool::Free(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace rt::detail
