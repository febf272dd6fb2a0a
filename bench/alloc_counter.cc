/*
 * Replaces the global new, new[] and the matching delete forms so that each block they handle
 * passes through Count or Uncount. These add or subtract malloc's usable size for the block from a
 * shared live total, and raise a running peak. LiveBytes, PeakBytes and ResetPeak read or reset
 * these atomics.
 */
#include "alloc_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<size_t> g_live{0};
std::atomic<size_t> g_peak{0};

void* Count(void* p) {
  if (!p) throw std::bad_alloc();
  // fetch_add returns the total before the add, so the block's size is added again to get the new
  // total.
  size_t now = g_live.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  size_t peak = g_peak.load();
  // A failed exchange reloads peak, so the loop ends once the peak is at least now, even if
  // another thread raised it first.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}
void Uncount(void* p) {
  if (p) g_live.fetch_sub(malloc_usable_size(p));
  std::free(p);
}
}  // namespace

// A zero-byte request becomes 1 byte so that malloc returns a real block. The counted size is the
// usable size, which can exceed n.
void* operator new(size_t n) { return Count(std::malloc(n ? n : 1)); }
void* operator new[](size_t n) { return Count(std::malloc(n ? n : 1)); }
void operator delete(void* p) noexcept { Uncount(p); }
void operator delete[](void* p) noexcept { Uncount(p); }
void operator delete(void* p, size_t) noexcept { Uncount(p); }
void operator delete[](void* p, size_t) noexcept { Uncount(p); }

namespace zefo::bench {
size_t LiveBytes() { return g_live.load(); }
size_t PeakBytes() { return g_peak.load(); }
void ResetPeak() { g_peak.store(g_live.load()); }
}  // namespace zefo::bench
