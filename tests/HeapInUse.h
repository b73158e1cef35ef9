// Bytes the process holds on the heap now, for tests that show memory coming
// back. A sanitizer replaces malloc, so it is asked through its own interface;
// otherwise glibc's counters answer. The sanitizer header exists only where a
// sanitizer is compiled in (GCC ships none), hence the guard.
#pragma once

#include <malloc.h>

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define NORVA_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NORVA_SANITIZER_HEAP 1
#endif
#ifdef NORVA_SANITIZER_HEAP
#include <sanitizer/allocator_interface.h>
#endif

inline std::size_t szHeapInUse() {
#ifdef NORVA_SANITIZER_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}
