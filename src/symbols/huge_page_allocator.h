// An allocator for large tables that are probed at random: from 2 MB up it
// asks for memory aligned to 2 MB and, on Linux, advises the kernel to back
// it with huge pages, so that a lookup's one cache miss does not come with a
// miss of the address translation buffer as well. Smaller blocks come from
// malloc as usual.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace morlix {

template <typename T>
class HugePageAllocator {
 public:
  using value_type = T;

  HugePageAllocator() = default;
  template <typename U>
  explicit HugePageAllocator(const HugePageAllocator<U>&) {}

  T* allocate(size_t n) {
    size_t bytes = n * sizeof(T);
    void* p;
    if (bytes >= kHugePage) {
      bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
      p = std::aligned_alloc(kHugePage, bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
      if (p) ::madvise(p, bytes, MADV_HUGEPAGE);  // advice only: failure is harmless
#endif
    } else {
      p = std::malloc(bytes);
    }
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) {
    std::free(p);
  }

  bool operator==(const HugePageAllocator&) const {
    return true;
  }

 private:
  static constexpr size_t kHugePage = size_t{2} << 20;
};

}  // namespace morlix
