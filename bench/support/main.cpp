#include <benchmark/benchmark.h>

#include "support/ratios.hpp"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  vantoli::bench::report();
  benchmark::Shutdown();
  return 0;
}
