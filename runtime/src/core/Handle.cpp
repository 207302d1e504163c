#include "rt/core/Handle.h"

namespace rt::detail {

ObjectId ObjectSlots::Allocate() {
  ++s_live;
  if (!s_free.empty()) {
    uint32_t index = s_free.back();
    s_free.pop_back();
    return {index, s_generations[index]};
  }
  s_generations.push_back(1);
  // The free list can hold every slot, so a release never allocates.
  if (s_free.capacity() < s_generations.capacity()) s_free.reserve(s_generations.capacity());
  return {static_cast<uint32_t>(s_generations.size() - 1), 1};
}

void ObjectSlots::Release(ObjectId id) {
  if (!Alive(id)) return;
  --s_live;
  uint32_t& gen = s_generations[id.index];
  if (++gen == 0) gen = 1;  // 0 stays the none generation
  s_free.push_back(id.index);
}

void ThrowDeadHandle(const char* what) { throw DeadHandleError(what); }

}  // namespace rt::detail
