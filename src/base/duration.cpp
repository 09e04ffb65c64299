/*
 * Reads written times into ticks and writes seconds back as a clock. parseStretch hands each side
 * of its colon to parseDuration, which bounds and multiplies what durationParts splits into number
 * and unit. Bad input comes back as nullopt, not as an exception.
 */
#include "base/duration.h"

#include <cstdio>
#include <map>

std::optional<std::pair<std::int64_t, std::int64_t>> durationParts(const std::string& text) {
    // Eighteen digits always fit in 64 bits, so std::stoll below cannot throw for range.
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        ++digits;
    }
    if (digits == 0) {
        return std::nullopt;
    }
    // The whole rest of the text must be one unit: "90m" gives 90 and ticksPerMinute, "1h30m"
    // looks up "h30m" and fails.
    const std::map<std::string, std::int64_t> ticksPer{
        {"", 1}, {"t", 1}, {"s", ticksPerSecond}, {"m", ticksPerMinute}, {"h", ticksPerHour}};
    const auto found = ticksPer.find(text.substr(digits));
    if (found == ticksPer.end()) {
        return std::nullopt;
    }
    return std::pair{std::stoll(text.substr(0, digits)), found->second};
}

std::optional<std::int64_t> parseDuration(const std::string& text) {
    // Dividing the limit, not multiplying the number, keeps the check from overflowing: 8760h
    // passes, 8761h does not.
    const auto parts = durationParts(text);
    // At most a year of simulated time.
    if (!parts || parts->first > longestDuration / parts->second) {
        return std::nullopt;
    }
    return parts->first * parts->second;
}

std::optional<TickStretch> parseStretch(const std::string& text, std::string& error) {
    // A second colon stays in the TO part, which then fails to parse.
    const std::size_t colon = text.find(':');
    const std::optional<std::int64_t> from =
        colon == std::string::npos ? std::nullopt : parseDuration(text.substr(0, colon));
    const std::optional<std::int64_t> until =
        colon == std::string::npos ? std::nullopt : parseDuration(text.substr(colon + 1));
    if (!from || !until) {
        error =
            "not FROM:TO, two times such as 90m, 8h, 3600s or ticks, each at most a year: " + text;
        return std::nullopt;
    }
    // Equal ends are refused too, since such a stretch would hold no tick.
    if (*until <= *from) {
        error = "TO must come after FROM: " + text;
        return std::nullopt;
    }
    return TickStretch{*from, *until};
}

std::string clockOfSeconds(std::int64_t seconds) {
    const auto whole = static_cast<long long>(seconds);
    char text[48];
    // 3599 gives 59:59 and 3725 gives 1:02:05; the leading figure is not padded.
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}
