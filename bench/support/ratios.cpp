/*
 * Turns clock durations into seconds, picks quantiles from sorted copies of samples, and prints
 * each line comparing an operation with its floor.
 */
#include "support/ratios.hpp"

#include <algorithm>
#include <cstdio>

namespace vantoli::bench {

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double quantile(std::vector<double> values, double share) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  // The index truncates: 10 values at share 0.5 give 4.5, so index 4, the lower of the two middle
  // values.
  return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

double median(std::vector<double> values) {
  return quantile(std::move(values), 0.5);
}

void print_ratio(const char* name, double measured, double reference, double limit, int decimals) {
  // An empty sample set yields 0 from quantile, so this prints n/a instead of dividing by it.
  if (reference <= 0) {
    std::printf("ratio %s n/a (target <= %g)\n", name, limit);
    return;
  }
  std::printf("ratio %s %.*f (target <= %g)\n", name, decimals, measured / reference, limit);
}

} // namespace vantoli::bench
