#pragma once
// Counts every allocation made through the global operator new (all its forms), so a
// benchmark can report allocations per frame. Linked into every benchmark program.

#include <cstdint>

namespace bench {

/// Allocations since the program started; compare two reads around the measured code.
std::uint64_t AllocationCount();

}  // namespace bench
