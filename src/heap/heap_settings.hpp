#pragma once

namespace vantoli::heap {

// Keeps the memory a command frees for the next one instead of handing it back to the kernel at
// every call. Called first thing in main, before any other thread starts.
void keep_freed_memory();

} // namespace vantoli::heap
