#pragma once

#include <array>
#include <cstdint>

#include "base/enum_table.h"

// The languages the window speaks. Which one is not part of the rules: a
// session recorded in one replays in the other, checksum for checksum.
enum class Language : std::uint8_t { pl, en, count };

// Each one's keyword on the command line, in the enum's order.
constexpr auto languageKeywords = tableOf<countOf<Language>, const char*>({"pl", "en"});
