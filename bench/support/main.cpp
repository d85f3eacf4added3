#include <benchmark/benchmark.h>

#include "heap/heap_settings.hpp"
#include "support/ratios.hpp"

int main(int argc, char** argv) {
  // As the program starts, so that the benchmarks measure what it does.
  vantoli::heap::keep_freed_memory();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  vantoli::bench::report();
  benchmark::Shutdown();
  return 0;
}
