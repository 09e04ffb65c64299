/*
 * Checks the two caption strings for exact wording, the load in kilograms and the riders'
 * destinations, down to a trailing separator and a negative number.
 */
#include <gtest/gtest.h>

#include "model/model.h"

namespace {

human bound(int destination) {
    human h;
    h.destination = destination;
    return h;
}

TEST(Captions, LoadCaptionShowsTheKilograms) {
    const struct {
        int load;
        const char* caption;
    } cases[] = {
        {0, "Obciazenie windy wynosi: 0 kg"},
        {140, "Obciazenie windy wynosi: 140 kg"},
        {560, "Obciazenie windy wynosi: 560 kg"},
        {-70, "Obciazenie windy wynosi: -70 kg"},
    };
    // The load is printed as given, sign included: -70 is neither clamped to 0 nor refused.
    for (const auto& c : cases) {
        EXPECT_EQ(masstring(c.load), c.caption) << c.load;
    }
}

TEST(Captions, RidersCaptionListsEveryDestinationInBoardingOrder) {
    // With nobody aboard only the label is left, its trailing space kept.
    EXPECT_EQ(elevatorppl({}), "Pasazerowie windy: ");
    EXPECT_EQ(elevatorppl({bound(4), bound(2)}), "Pasazerowie windy: 4, 2, ");
    EXPECT_EQ(elevatorppl({bound(3), bound(3), bound(0)}), "Pasazerowie windy: 3, 3, 0, ");
}

}  // namespace
