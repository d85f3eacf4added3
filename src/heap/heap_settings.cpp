#include "heap/heap_settings.hpp"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vantoli::heap {

void keep_freed_memory() {
#ifdef __GLIBC__
  // Left to itself, glibc 2.41 (Debian 13) trims a worker thread's arena after each snapshot is
  // freed (madvise of ~3 MB per call for 1,000 tasks), so the next command faults and zeroes it
  // all again: get_snapshot through the dispatcher took 3 times the store's own time. Fixed at
  // the ceiling glibc's own sliding thresholds reach (mmap 32 MiB, trim twice that), a snapshot
  // of any size the program handles is served from the heap and its pages are kept for the next
  // one; what stays resident is bounded by the peak the process already had.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

} // namespace vantoli::heap
