// The heap a piece of the test process takes at its peak: the test binary
// counts what operator new hands out, so that a bound on one compilation's
// memory blames that compilation, not whichever test happens to run after
// the one that grew the process.
#pragma once

#include <cstddef>

namespace morlix::test {

// False where the allocator is not counted (the sanitizer builds, whose own
// allocator stands in for it); HeapPeak then measures 0.
bool heap_counted();

// The most bytes allocated at once while it lives, above what was allocated
// when it began.
class HeapPeak {
 public:
  HeapPeak();
  size_t bytes() const;

 private:
  size_t start_;
};

}  // namespace morlix::test
