/*
 * Replaces the global operator new and delete for the program it is linked into, so that
 * allocations made through new can be counted. Each form of new goes through Count, which raises a
 * process-wide and a per-thread total and calls the hook if one is set, and then takes memory from
 * the C heap. Direct malloc calls are not counted, and frees leave the totals alone, so callers
 * measure a stretch by subtracting two readings.
 */
#include "AllocCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Relaxed: only the total matters, and it is read on the thread that did the work.
std::atomic<std::uint64_t> g_allocations{0};
std::atomic<bench::AllocationHook> g_hook{nullptr};
thread_local std::uint64_t t_allocations = 0;

// Runs before the memory is obtained, so a failed request counts too. The hook runs inside
// operator new: if it uses new itself, it re-enters here.
void Count(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  ++t_allocations;
  if (auto hook = g_hook.load(std::memory_order_relaxed)) hook(size);
}

void* Allocate(std::size_t size) {
  Count(size);
  // malloc(0) may return null, which OrThrow would take for exhaustion, so an empty request asks
  // for one byte.
  return std::malloc(size ? size : 1);
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  Count(size);
  const auto a = static_cast<std::size_t>(align);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t rounded = (size + a - 1) / a * a;
  // Size 40 at alignment 32 becomes 64; size 0 rounds to 0 and takes one full alignment unit
  // instead.
  return std::aligned_alloc(a, rounded ? rounded : a);
}

void* OrThrow(void* p) {
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

namespace bench {
std::uint64_t AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }
std::uint64_t ThreadAllocationCount() { return t_allocations; }
void SetAllocationHook(AllocationHook hook) { g_hook.store(hook, std::memory_order_relaxed); }
}  // namespace bench

void* operator new(std::size_t size) { return OrThrow(Allocate(size)); }
void* operator new[](std::size_t size) { return OrThrow(Allocate(size)); }
// The nothrow forms skip OrThrow and hand null to the caller; an exception leaving a noexcept
// function would end the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return OrThrow(AllocateAligned(size, align)); }
void* operator new[](std::size_t size, std::align_val_t align) { return OrThrow(AllocateAligned(size, align)); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, align);
}

// Both malloc and aligned_alloc memory is released by free, so every form of delete can ignore its
// size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
