#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The 32-bit Mersenne Twister: for every seed, the sequence std::mt19937
// gives, output for output. The standard library's twist branches on the low
// bit of each word, which is random, so that half of those branches are
// mispredicted; this one masks instead. The traffic draws one output a tick.
class Twister {
  public:
    explicit Twister(std::uint32_t seed);

    std::uint32_t operator()() {
        if (next == words) {
            twist();
        }
        std::uint32_t z = state[next++];
        z ^= z >> 11;
        z ^= (z << 7) & 0x9d2c5680U;
        z ^= (z << 15) & 0xefc60000U;
        return z ^ (z >> 18);
    }

  private:
    static constexpr std::size_t words = 624;
    void twist();

    std::array<std::uint32_t, words> state{};
    std::size_t next = words;
};
