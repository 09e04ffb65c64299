// The building a host drives a tick at a time is the batch's: with nobody
// pressing, its ticks leave the model as idle frame steps at speed 1 do,
// hash for hash (the panel's first step among them).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/building.h"
#include "model/model.h"
#include "model/user_operator.h"

namespace {

class PressesNothing final : public UserOperator {
  public:
    bool tick(const Model& /*model*/, std::vector<int>& /*presses*/) override { return true; }
    std::string label() const override { return "nothing"; }
    std::int64_t calls() const override { return 0; }
};

TEST(HostBuilding, ItsTicksAreIdleStepsAtSpeedOne) {
    Options options;
    options.traffic = Traffic::Level::busy;
    options.seed = 5;
    options.operatorOn = true;
    host::Building building(options, 0);
    Model model(options);
    PressesNothing nobody;
    model.useOperator(&nobody);
    for (const std::int64_t ticks : {1, 2, 100, 3000}) {
        building.advance(ticks - building.model().ticks());
        model.idleSteps(ticks - model.ticks());
        ASSERT_EQ(building.model().ticks(), ticks);
        EXPECT_EQ(building.model().checksum(), model.checksum()) << "after " << ticks;
    }
}

}  // namespace
