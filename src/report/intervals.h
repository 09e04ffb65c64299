#pragma once

#include <cmath>
#include <limits>
#include <vector>

// The intervals of the report: a mean's, by Student's t, and a share's, the
// exact binomial one. The quantiles are Boost.Math's.
namespace report {

// What a run cannot have: a waiting time with nobody delivered, a 5-minute
// figure in a run shorter than 5 minutes, an interval from one value.
// Printed "-" in the table, null in JSON, nothing in CSV.
constexpr double none = std::numeric_limits<double>::quiet_NaN();
inline bool known(double value) {
    return !std::isnan(value);
}

// Student's t for a two-sided 95 % interval with `df` degrees of freedom; 0 for none.
double studentT95(int df);

// A mean and its 95 % confidence interval; no interval from fewer than two
// values (none is NaN).
struct MeanInterval {
    double mean;
    double low;
    double high;
};
MeanInterval meanWithInterval(const std::vector<double>& values);

// The exact (Clopper-Pearson) two-sided 95 % interval of a proportion,
// `successes` of `trials`, as shares from 0 to 1: 0 of 10 is 0 to 0.308.
MeanInterval proportionWithInterval(int successes, int trials);

}  // namespace report
