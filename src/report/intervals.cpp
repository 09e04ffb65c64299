#include "report/intervals.h"

// In double throughout: the report's quantiles need no more, and Boost's
// long double path also runs an initializer at start that valgrind, which
// computes long double in double, cannot run.
#define BOOST_MATH_PROMOTE_DOUBLE_POLICY false
#include <boost/math/special_functions/beta.hpp>

#include <cmath>
#include <limits>
#include <numeric>

namespace report {

// Both quantiles from the inverse of the regularised incomplete beta
// function, which is what Boost's own distributions compute them with: a
// two-sided t of df degrees of freedom at 95 % is sqrt(df (1 - x) / x) for
// x = I^-1(df / 2, 1 / 2; 0.05), and a beta quantile is I^-1 itself.
double studentT95(int df) {
    if (df < 1) {
        return 0;
    }
    const double x = boost::math::ibeta_inv(df / 2.0, 0.5, 0.05);
    return std::sqrt(df * (1 - x) / x);
}

MeanInterval meanWithInterval(const std::vector<double>& values) {
    if (values.empty()) {
        return {none, none, none};
    }
    const auto n = static_cast<double>(values.size());
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / n;
    if (values.size() < 2) {
        return {mean, none, none};
    }
    const double squares =
        std::accumulate(values.begin(), values.end(), 0.0,
                        [mean](double sum, double v) { return sum + (v - mean) * (v - mean); });
    const double half = studentT95(static_cast<int>(values.size()) - 1) *
                        std::sqrt(squares / (n - 1)) / std::sqrt(n);
    return {mean, mean - half, mean + half};
}

MeanInterval proportionWithInterval(int successes, int trials) {
    if (trials < 1) {
        return {none, none, none};
    }
    const double share = static_cast<double>(successes) / trials;
    const double low =
        successes == 0 ? 0 : boost::math::ibeta_inv(successes, trials - successes + 1, 0.025);
    const double high =
        successes == trials ? 1 : boost::math::ibeta_inv(successes + 1, trials - successes, 0.975);
    return {share, low, high};
}

}  // namespace report
