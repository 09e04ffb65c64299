/*
 * One table ties each setting to the text a recording keeps and to the command line's option. Its
 * functions come in pairs: a read function takes a recording's value, a given function the command
 * line's, and both return an empty string on success or the reason for refusing. They change the
 * Options only when they accept the value. optionsLine writes the settings in table order, and
 * readOptions takes the same key=value words back through the same table.
 */
#include "recording/settings.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>

#include "base/number.h"

namespace recording {

namespace {

// What a recording says of a number it cannot take, as it always has.
std::string badNumber(std::string_view text, const char* what) {
    std::int64_t value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text that parses to its end, or overflows 64 bits, is a number outside the setting's range;
    // anything else is not a number. So "9" for stats is out of range, while "9x" and an empty
    // text are not numbers.
    if (status != std::errc::result_out_of_range &&
        (status != std::errc() || end != text.data() + text.size())) {
        return std::string("not a number for the ") + what + ": " + std::string(text);
    }
    return std::string(what) + " out of range: " + std::string(text);
}

// Writes the two values that readOperator and readStatistics accept, so a switch survives the
// round trip.
std::string zeroOrOne(bool on) {
    return on ? "1" : "0";
}

std::string readTraffic(std::string_view text, Options& o) {
    const std::optional<Traffic::Level> level = Traffic::named(text);
    if (!level) {
        return "unknown traffic: " + std::string(text);
    }
    o.traffic = *level;
    return "";
}

// Shares the recording's reader, so both accept the same names; only the message differs, listing
// the choices.
std::string givenTraffic(std::string_view text, Options& o) {
    return readTraffic(text, o).empty()
               ? ""
               : std::string(text) + " is not one of " + Traffic::keywords("|");
}

// Zero is accepted here but refused by givenRate, so a recording may hold rate=0 although the
// command line cannot ask for it.
std::string readRate(std::string_view text, Options& o) {
    const auto rate = wholeNumber(text, 0, 100000);
    if (!rate) {
        return badNumber(text, "rate");
    }
    o.rate = static_cast<int>(*rate);
    return "";
}

std::string givenRate(std::string_view text, Options& o) {
    const auto rate = wholeNumber(text, 1, 100000);
    if (!rate) {
        return std::string(text) + " is not a whole number from 1 to 100000";
    }
    o.rate = static_cast<int>(*rate);
    return "";
}

std::string readSeed(std::string_view text, Options& o) {
    // The upper bound is the largest 32-bit unsigned value, so the cast below loses nothing.
    const auto seed = wholeNumber(text, 0, 4294967295LL);
    if (!seed) {
        return badNumber(text, "seed");
    }
    o.seed = static_cast<std::uint32_t>(*seed);
    return "";
}

std::string givenSeed(std::string_view text, Options& o) {
    return readSeed(text, o).empty()
               ? ""
               : std::string(text) + " is not a whole number from 0 to 4294967295";
}

std::string readOperator(std::string_view text, Options& o) {
    const auto on = wholeNumber(text, 0, 1);
    if (!on) {
        return badNumber(text, "operator");
    }
    o.operatorOn = *on == 1;
    return "";
}

// The option's value is the script, which the command line keeps apart.
std::string givenOperator(std::string_view /*script*/, Options& o) {
    o.operatorOn = true;
    return "";
}

std::string readStatistics(std::string_view text, Options& o) {
    const auto on = wholeNumber(text, 0, 1);
    if (!on) {
        return badNumber(text, "stats");
    }
    o.statistics = *on == 1;
    return "";
}

std::string givenStatistics(std::string_view /*flag*/, Options& o) {
    o.statistics = true;
    return "";
}

bool isSpeed(std::int64_t value) {
    return value == 1 || value == 2 || value == 4 || value == 8;
}

std::string readSpeed(std::string_view text, Options& o) {
    const auto speed = wholeNumber(text, 1, 8);
    // The range check alone would let 3, 5, 6 and 7 through. A speed of 3 is then reported as out
    // of range, since badNumber sees a well-formed number.
    if (!speed || !isSpeed(*speed)) {
        return badNumber(text, "speed");
    }
    o.speed = static_cast<int>(*speed);
    return "";
}

std::string givenSpeed(std::string_view text, Options& o) {
    return readSpeed(text, o).empty() ? "" : std::string(text) + " is not one of 1, 2, 4, 8";
}

}  // namespace

// Built on the first call and shared from then on. The order here is the order of the options
// line, and a setting added here becomes one that readOptions requires: a recording without its
// key is refused when read with this table.
const std::vector<Setting>& settings() {
    static const std::vector<Setting> table = {
        {"--traffic", Traffic::keywords("|"), "Traffic that arrives by itself", "traffic",
         [](const Options& o) { return std::string(Traffic::describe(o.traffic).keyword); },
         readTraffic, givenTraffic},
        {"--rate", "N", "Passengers per 5 minutes, in place of the traffic level's own rate",
         "rate", [](const Options& o) { return std::to_string(o.rate); }, readRate, givenRate},
        {"--seed", "N",
         "Seed of the traffic, 0 to 4294967295, as a recording keeps it; batch run r uses "
         "SEED + r, so the last run's seed must fit too",
         "seed", [](const Options& o) { return std::to_string(o.seed); }, readSeed, givenSeed},
        {"--operator", "[FILE.lua]",
         "The automatic operator, from the start: the built-in one, or the script FILE.lua "
         "(docs/operators.md)",
         "operator", [](const Options& o) { return zeroOrOne(o.operatorOn); }, readOperator,
         givenOperator, true},
        {"--stats", "", "The statistics panel, from the start", "stats",
         [](const Options& o) { return zeroOrOne(o.statistics); }, readStatistics, givenStatistics},
        {"--speed", "N", "Ticks per frame: 1, 2, 4 or 8", "speed",
         [](const Options& o) { return std::to_string(o.speed); }, readSpeed, givenSpeed},
    };
    return table;
}

std::string optionsLine(const Options& options, const std::vector<Setting>& table) {
    std::string line = "options";
    for (const Setting& s : table) {
        line += std::string(" ") + s.key + "=" + s.write(options);
    }
    return line;
}

// The words must not include the leading "options", which has no "=" and would be refused. A word
// is split at its first "=", a repeated key keeps its last value, and a key that the table lacks
// is ignored. The map holds views, so the text behind the words must outlive the call.
std::string readOptions(const std::vector<std::string_view>& words, Options& options,
                        const std::vector<Setting>& table) {
    std::map<std::string_view, std::string_view> given;
    for (const std::string_view word : words) {
        const std::size_t eq = word.find('=');
        if (eq == std::string_view::npos) {
            return "not an option: " + std::string(word);
        }
        given[word.substr(0, eq)] = word.substr(eq + 1);
    }
    // Missing keys are looked for before any value is read, so this failure leaves the options
    // untouched, and the lookups below find every key.
    const auto missing = std::find_if(
        table.begin(), table.end(), [&given](const Setting& s) { return given.count(s.key) == 0; });
    if (missing != table.end()) {
        return std::string("the option ") + missing->key + " is missing";
    }
    for (const Setting& s : table) {
        std::string why = s.read(given[s.key], options);
        // The first refused value ends the reading, but settings earlier in the table are already
        // stored, so the options are only partly filled when a reason comes back.
        if (!why.empty()) {
            return why;
        }
    }
    return "";
}

}  // namespace recording
