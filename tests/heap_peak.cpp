/*
 * Replaces the unaligned global operator new and delete so that they keep two process-wide atomic
 * counts: the bytes now allocated and the highest that count has reached. A HeapPeak remembers the
 * first on construction and resets the second to it; bytes() returns how far the second has risen
 * since. The counts are shared, so other threads' allocations are included and two measurements
 * must not overlap.
 */
#include "heap_peak.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace morlix::test {
namespace {

std::atomic<size_t> allocated{0};
std::atomic<size_t> peak{0};

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define MORLIX_COUNT_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORLIX_COUNT_HEAP 0
#endif
#endif
#ifndef MORLIX_COUNT_HEAP
#define MORLIX_COUNT_HEAP 1
#endif

bool heap_counted() {
  return MORLIX_COUNT_HEAP != 0;
}

HeapPeak::HeapPeak() : start_(allocated.load()) {
  peak.store(start_);
}

size_t HeapPeak::bytes() const {
  const size_t top = peak.load();
  return top > start_ ? top - start_ : 0;
}

#if MORLIX_COUNT_HEAP
namespace {

void* counted_allocation(size_t size) {
  // operator new must return a non-null pointer even for size 0, where malloc may return null.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (!p) return nullptr;
  // The usable size is counted, not the requested one, because counted_free has just the pointer
  // to work from and must subtract the same amount. fetch_add returns the old total, so the size
  // is added once more.
  const size_t now = allocated.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  size_t top = peak.load();
  // A failed exchange reloads top, so the loop ends once now is stored or another thread has
  // stored at least as much.
  while (now > top && !peak.compare_exchange_weak(top, now)) {
  }
  return p;
}

void counted_free(void* p) {
  if (!p) return;
  // The size has to be read before free, while the block is still valid.
  allocated.fetch_sub(malloc_usable_size(p));
  std::free(p);
}

}  // namespace
#endif

}  // namespace morlix::test

#if MORLIX_COUNT_HEAP
// The replaceable allocation functions, counted. The aligned forms keep
// their own allocator and are not counted.
void* operator new(size_t size) {
  if (void* p = morlix::test::counted_allocation(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return morlix::test::counted_allocation(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return morlix::test::counted_allocation(size);
}
void operator delete(void* p) noexcept {
  morlix::test::counted_free(p);
}
void operator delete[](void* p) noexcept {
  morlix::test::counted_free(p);
}
void operator delete(void* p, size_t) noexcept {
  morlix::test::counted_free(p);
}
void operator delete[](void* p, size_t) noexcept {
  morlix::test::counted_free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  morlix::test::counted_free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  morlix::test::counted_free(p);
}
#endif
