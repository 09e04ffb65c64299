// Fuzz target for the recording reader: any bytes are read without a crash,
// and what reads is played for a few thousand frame steps.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "recording/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto r = recording::parse(std::string_view(reinterpret_cast<const char*>(data), size),
                                    "fuzz", error);
    if (r) {
        recording::Player player(*r);
        for (int n = 0; n < 5000 && !player.done(); ++n) {
            static_cast<void>(player.next());
        }
    }
    return 0;
}
