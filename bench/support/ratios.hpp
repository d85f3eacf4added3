#pragma once

// What the benchmarks that weigh an operation against a floor share: their medians, the
// verdict line each prints last, and the main that runs them (main.cpp), which calls the
// benchmark's own `report` once its runs are done.

#include <chrono>
#include <vector>

namespace vantoli::bench {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d);

// The value below which the given share of the values lie; 0 for none.
double quantile(std::vector<double> values, double share);
double median(std::vector<double> values);

// "ratio NAME VALUE (target <= LIMIT)", VALUE being measured / reference with the given
// number of decimals, or n/a when there is no reference.
void print_ratio(const char* name, double measured, double reference, double limit,
                 int decimals = 2);

// Defined by each benchmark program: its summary, printed after the benchmarks ran.
void report();

} // namespace vantoli::bench
