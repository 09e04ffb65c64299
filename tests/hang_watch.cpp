// A test that hangs fails by its own name within its bound, instead of
// holding the whole binary until ctest's timeout names only the binary.
// Linked into a gtest binary, it watches every test of it: the longest take
// a second or two (the long soak's), so a test still running after the bound
// hangs. An alarm, not a thread: a death test's fork then has nothing to
// copy, and the handler only writes what was made ready when the test
// started. ELEVATOR_TEST_BOUND sets the bound in seconds; 0 turns it off
// (under a debugger, which lets the alarm through, or for a soak made long).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "sanitizers.h"

namespace {

// Many times the longest test's time, on a busy machine and under the
// sanitizers too.
constexpr unsigned defaultBound = addressSanitizer ? 45 : 15;

char said[1024];
std::size_t saidLength = 0;

extern "C" void onHang(int /*signal*/) {
    const ssize_t written = write(STDERR_FILENO, said, saidLength);
    static_cast<void>(written);  // nothing more can be done about a failed one
    std::abort();
}

unsigned boundSeconds() {
    const char* set = std::getenv("ELEVATOR_TEST_BOUND");
    if (set == nullptr || *set == '\0') {
        return defaultBound;
    }
    char* end = nullptr;
    const unsigned long seconds = std::strtoul(set, &end, 10);
    return *end == '\0' && seconds < 3600 ? static_cast<unsigned>(seconds) : defaultBound;
}

class HangWatch final : public testing::EmptyTestEventListener {
  public:
    explicit HangWatch(unsigned bound) : bound(bound) {}

    void OnTestStart(const testing::TestInfo& test) override {
        const int length = std::snprintf(said, sizeof said,
                                         "\nhung: %s.%s still runs after %u s, its bound "
                                         "(ELEVATOR_TEST_BOUND)\n",
                                         test.test_suite_name(), test.name(), bound);
        saidLength = length < 0 ? 0 : std::min(static_cast<std::size_t>(length), sizeof said - 1);
        alarm(bound);
    }
    void OnTestEnd(const testing::TestInfo& /*test*/) override { alarm(0); }

  private:
    unsigned bound;
};

[[maybe_unused]] const bool watching = [] {
    const unsigned bound = boundSeconds();
    if (bound == 0) {
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = onHang;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    testing::UnitTest::GetInstance()->listeners().Append(new HangWatch(bound));
    return true;
}();

}  // namespace
