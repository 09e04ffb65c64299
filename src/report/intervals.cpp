#include "report/intervals.h"

#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <cmath>
#include <limits>
#include <numeric>

namespace report {

double studentT95(int df) {
    if (df < 1) {
        return 0;
    }
    const boost::math::students_t t(df);
    return boost::math::quantile(boost::math::complement(t, 0.025));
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
        successes == 0
            ? 0
            : boost::math::quantile(
                  boost::math::beta_distribution<>(successes, trials - successes + 1), 0.025);
    const double high =
        successes == trials
            ? 1
            : boost::math::quantile(
                  boost::math::beta_distribution<>(successes + 1, trials - successes), 0.975);
    return {share, low, high};
}

}  // namespace report
