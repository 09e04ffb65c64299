#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

// A whole number from `low` to `high`, written whole and nothing else; nothing
// for anything else. The command line, a recording and a challenge file read
// their counts with it alike.
inline std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t low,
                                               std::int64_t high) {
    std::int64_t value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (problem != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}
