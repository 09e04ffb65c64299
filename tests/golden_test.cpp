// The golden table as it is against the one in tests/golden.txt, which was
// written by the program as it stood before the model and the view were
// parted: a change to the code's shape must leave every row as it is. The
// table is written anew only by the program golden_write, never by the test.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "golden_table.h"

namespace {

TEST(Golden, EveryCheckpointIsAsBefore) {
    const std::string now = golden::table();
    std::ifstream file("tests/golden.txt");
    ASSERT_TRUE(file) << "tests/golden.txt is missing (run from the repository root)";
    std::stringstream before;
    before << file.rdbuf();
    EXPECT_EQ(now, before.str());
}

}  // namespace
