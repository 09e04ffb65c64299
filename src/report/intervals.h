#pragma once

#include <vector>

// The intervals of the report: a mean's, by Student's t, and a share's, the
// exact binomial one. The quantiles are Boost.Math's.
namespace report {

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
