#include "rt/core/SmallPool.h"

#include <array>
#include <memory>
#include <new>
#include <vector>

namespace rt::detail {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer every object gets its own allocation, so a use after free is caught.
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kGrain = alignof(std::max_align_t);  // 16 on the platforms we build for
constexpr std::size_t kLargest = 1024;                      // bigger ones go to the heap
constexpr std::size_t kClasses = kLargest / kGrain;
constexpr std::size_t kBlock = 64 * 1024;

struct FreeNode {
  FreeNode* next;
};

struct Pools {
  std::array<FreeNode*, kClasses> free{};
  std::vector<std::unique_ptr<std::byte[]>> blocks;
  std::byte* cursor = nullptr;  // unused rest of the newest block
  std::byte* end = nullptr;
};

Pools& Get() {
  // Never destroyed: objects freed during static destruction still find their list.
  static Pools* pools = new Pools();
  return *pools;
}

std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

}  // namespace

void* SmallPool::Allocate(std::size_t size) {
  if (!kPooled || size == 0 || size > kLargest) return ::operator new(size);
  Pools& p = Get();
  const std::size_t c = ClassOf(size);
  if (FreeNode* n = p.free[c]) {
    p.free[c] = n->next;
    return n;
  }
  const std::size_t rounded = (c + 1) * kGrain;
  if (static_cast<std::size_t>(p.end - p.cursor) < rounded) {
    p.blocks.emplace_back(new std::byte[kBlock]);  // the heap aligns to kGrain
    p.cursor = p.blocks.back().get();
    p.end = p.cursor + kBlock;
  }
  void* out = p.cursor;
  p.cursor += rounded;
  return out;
}

void SmallPool::Free(void* ptr, std::size_t size) noexcept {
  if (!ptr) return;
  if (!kPooled || size == 0 || size > kLargest) {
    ::operator delete(ptr);
    return;
  }
  Pools& p = Get();
  const std::size_t c = ClassOf(size);
  auto* n = static_cast<FreeNode*>(ptr);
  n->next = p.free[c];
  p.free[c] = n;
}

}  // namespace rt::detail
