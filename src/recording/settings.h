#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"

// The settings a session starts with that the rules see, each described
// once: its option on the command line, with its help and how it reads
// there, and its key in a recording's options line, with how its value is
// written there and read back. The command line, the recording's writer and
// reader, and what a replay refuses (it takes them all from its recording)
// are made from this table, so that a new setting is one row of it.
namespace recording {

struct Setting {
    const char* option = nullptr;  // on the command line
    std::string valueName;         // its value in the help; empty for a flag, which has none
    std::string help;
    const char* key = nullptr;  // in a recording's options line
    // The value as a recording writes it.
    std::string (*write)(const Options& options) = nullptr;
    // A recording's value into `options`: why it is not one, or empty.
    std::string (*read)(std::string_view text, Options& options) = nullptr;
    // The command line's value into `options`, which may read otherwise (a
    // flag is on; a rate starts at 1 there): why it is not one, or empty.
    std::string (*given)(std::string_view text, Options& options) = nullptr;
    bool optionalValue = false;  // on the command line, the value may be left out
};

const std::vector<Setting>& settings();

// "options KEY=VALUE ...", every setting of `table` in its order.
std::string optionsLine(const Options& options, const std::vector<Setting>& table = settings());
// The words of an options line after "options" into `options`: why they
// are not, or empty. Every setting must be there; a key of no setting is
// passed over.
std::string readOptions(const std::vector<std::string_view>& words, Options& options,
                        const std::vector<Setting>& table = settings());

}  // namespace recording
