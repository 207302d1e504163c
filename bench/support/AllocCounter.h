#pragma once
// Counts every allocation made through the global operator new (all its forms), so a
// benchmark can report allocations per frame. Linked into every benchmark program.

#include <cstddef>
#include <cstdint>

namespace bench {

/// Allocations since the program started; compare two reads around the measured code.
std::uint64_t AllocationCount();
/// Allocations made by the calling thread only (a background writer's are not in it).
std::uint64_t ThreadAllocationCount();

/// Called on every counted allocation while set (null: none), with the size asked for; it
/// must not allocate through operator new itself. For finding where allocations come from.
using AllocationHook = void (*)(std::size_t size);
void SetAllocationHook(AllocationHook hook);

}  // namespace bench
