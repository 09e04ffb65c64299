/*
 * Fills the generator's 624 words from one seed and renews them in place; next starts at words, so
 * the first draw twists before it reads.
 */
#include "model/twister.h"

namespace {

constexpr std::size_t shift = 397;
constexpr std::uint32_t matrix = 0x9908b0dfU;

std::uint32_t mixed(std::uint32_t upper, std::uint32_t lower, std::uint32_t far) {
    const std::uint32_t y = (upper & 0x80000000U) | (lower & 0x7fffffffU);
    // 0U - 1 is all ones and 0U - 0 is zero, so an odd y takes in matrix without a branch.
    return far ^ (y >> 1) ^ (matrix & (0U - (y & 1U)));
}

}  // namespace

Twister::Twister(std::uint32_t seed) {
    state[0] = seed;
    for (std::size_t i = 1; i < words; ++i) {
        state[i] =
            1812433253U * (state[i - 1] ^ (state[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    }
}

// In three stretches, so that no index wraps inside a loop.
void Twister::twist() {
    std::size_t k = 0;
    for (; k < words - shift; ++k) {
        state[k] = mixed(state[k], state[k + 1], state[k + shift]);
    }
    for (; k < words - 1; ++k) {
        state[k] = mixed(state[k], state[k + 1], state[k + shift - words]);
    }
    state[words - 1] = mixed(state[words - 1], state[0], state[shift - 1]);
    next = 0;
}
