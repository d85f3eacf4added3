#include "heap/heap_settings.hpp"

#include <cstdlib> // defines __GLIBC__ when the C library is glibc

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vantoli::heap {

void keep_freed_memory() {
#ifdef __GLIBC__
  // Left to itself, glibc 2.41 (Debian 13) hands the heap back to the kernel after each snapshot
  // is freed (~3 MB for 1,000 tasks: madvise in a worker's arena, brk in the main one), so the
  // next command faults and zeroes it all again: get_snapshot through the dispatcher took 3
  // times the store's own time, with 46 times the page faults of glibc 2.36 (Debian 12). Fixed at
  // the ceiling glibc's own sliding thresholds reach (mmap 32 MiB, trim twice that), a snapshot
  // of any size the program handles is served from the heap and its pages are kept for the next
  // one; what stays resident is bounded by the peak the process already had.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

} // namespace vantoli::heap
