// The command line read with CLI11, from the table of options.

#include "cli/command_line.h"

#include "base/nearest.h"
#include "base/terminal.h"
#include "base/version.h"
#include "files/same_file.h"

#include <CLI/CLI.hpp>

#include <sched.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <thread>
#include <utility>

namespace cli {

namespace {

// The cores this process may run on, which a pinned process has fewer of.
int usableCores() {
    // The affinity of the calling thread comes first: pinned to two of eight cores, it gives 2. If
    // it cannot be had, the machine's count serves, raised to at least 1 because
    // hardware_concurrency may return 0.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
        return CPU_COUNT(&cores);
    }
    return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

// The text is both the group's key and its heading in the help, so options with the same text are
// listed together.
const char* groupName(Option::Group group) {
    switch (group) {
        case Option::Group::window:
            return "Window (traffic, rate and seed serve the batch too)";
        case Option::Group::batch:
            return "Batch";
        case Option::Group::recording:
            break;
    }
    return "Recording";
}

// The help shows what to type: the option and its value, not the parser's
// types nor its rules of what excludes what, which the helps say in words.
class Help : public CLI::Formatter {
  public:
    // CLI11 puts this straight after the option's name, hence the leading space. A flag has no
    // option text and adds nothing.
    std::string make_option_opts(const CLI::Option* option) const override {
        return option->get_option_text().empty() ? "" : " " + option->get_option_text();
    }
};

// What the parse leaves for the checks after it.
struct Parsed {
    // CLI11 keeps a reference to each entry and writes to it while parsing. A std::map leaves its
    // entries in place as others are added, which a vector would not.
    std::map<std::string, std::string> texts;  // each option's value as given
    // The pairs are in the table's order and point into the table and the app, so both must
    // outlive them.
    std::vector<std::pair<const Option*, CLI::Option*>> added;
    bool given(const std::string& name) const {
        // Counts how often the option was typed, which tells one left out from one given with an
        // empty value. A name that is not in the table counts as not given.
        for (const auto& [option, parsed] : added) {
            if (option->name == name) {
                return parsed->count() > 0;
            }
        }
        return false;
    }
};

// Two passes are needed: CLI11 looks up the names in excludes and needs at once and throws for one
// not yet added, so a single pass would depend on the table's order.
void addOptions(CLI::App& app, const std::vector<Option>& table, Parsed& parsed) {
    for (const Option& o : table) {
        CLI::Option* added = nullptr;
        if (o.valueName.empty()) {
            added = app.add_flag(o.name, o.help);
        } else {
            added = app.add_option(o.name, parsed.texts[o.name], o.help)->option_text(o.valueName);
            // Lets the option stand alone, without a value after it.
            if (o.optionalValue) {
                added->expected(0, 1);
            }
            if (o.check) {
                // CLI11 takes an empty answer as approval and any other as the reason for refusing
                // the value. The function is copied into the validator.
                added->check(CLI::Validator(
                    [check = o.check](std::string& text) { return check(text); }, ""));
            }
        }
        added->group(groupName(o.group));
        parsed.added.emplace_back(&o, added);
    }
    // Once all are there, what goes with what: a replay takes its session
    // from the recording, so it goes with none of what sets one up.
    CLI::Option* replay = app.get_option_no_throw("--replay");
    for (const auto& [o, added] : parsed.added) {
        for (const std::string& other : o->excludes) {
            // Excluding works in both directions in CLI11, so one of the two options naming the
            // other is enough. Needing goes one way only.
            added->excludes(other);
        }
        if (!o->needs.empty()) {
            added->needs(o->needs);
        }
        if (replay && added != replay && !o->replayTakes) {
            replay->excludes(added);
        }
    }
}

// The rules CLI11 cannot state: what needs a batch, and what a batch sets.
// --decide calls a script once, outside any run: it takes the script alone.
std::optional<int> settleDecide(const CommandLine& out, const Parsed& parsed) {
    // The first other option in the table's order is the one named, whatever order they were typed
    // in.
    for (const auto& [o, added] : parsed.added) {
        if (added->count() > 0 && o->name != "--decide" && o->name != "--operator") {
            return endWith(refused, o->name +
                                        " does not go with --decide, which calls the script "
                                        "once, outside any run");
        }
    }
    if (out.files.operatorScript.empty()) {
        return endWith(refused, "--decide needs --operator FILE.lua: it asks a script");
    }
    return std::nullopt;
}

// The window plays one run of a challenge, for its result box: the files
// of its runs are written by a batch.
std::optional<int> settleWindowChallenge(const CommandLine& out, const Parsed& parsed) {
    static const std::array<const char*, 2> files{"--passengers", "--trace"};
    // Finds the first of the two that was given, so with both only --passengers is named.
    const auto* given = std::find_if(files.begin(), files.end(),
                                     [&](const char* file) { return parsed.given(file); });
    if (out.challenge.empty() || given == files.end()) {
        return std::nullopt;
    }
    return endWith(refused, std::string(*given) +
                                " with --challenge works only with --batch, which writes all its "
                                "runs");
}

// Runs once the values are in `out`, and changes some of them as it goes, so the order of the
// steps matters. An exit code means the line was refused and the reason told; nothing means the
// program may go on.
std::optional<int> settle(CommandLine& out, const Parsed& parsed) {
    // Comes first, as its rules take the place of all those below.
    if (parsed.given("--decide")) {
        return settleDecide(out, parsed);
    }
    // Only an "off" that was typed counts, not one that is merely the starting value.
    const bool nobody = parsed.given("--traffic") && out.options.traffic == Traffic::Level::off;
    if (nobody && (parsed.given("--rate") || out.capacity || out.sweep)) {
        return endWith(refused, std::string(parsed.given("--rate") ? "--rate"
                                            : out.capacity         ? "--capacity"
                                                                   : "--sweep") +
                                    " does not go with --traffic off, which brings nobody");
    }
    // Has to come before the test for batch-only options, so that they are accepted with
    // --capacity even without --batch.
    out.batch = out.batch || out.capacity;  // the search runs batches
    // This is the window's rule, where the operator runs only if asked for. A batch sets it anew
    // further down.
    out.options.operatorOn = parsed.given("--operator");
    if (!out.batch) {
        for (const auto& [o, added] : parsed.added) {
            if (o->batchOnly && added->count() > 0) {
                return endWith(refused, o->name + " works only with --batch");
            }
        }
    }
    const files::Named& f = out.files;
    const std::string same = files::sameFile({{"--replay", f.replay},
                                              {"--arrivals", f.arrivals},
                                              {"--profile", f.profile},
                                              {"--operator", f.operatorScript},
                                              {"--compare", out.compare}},
                                             {{"--record", f.record},
                                              {"--passengers", f.passengers},
                                              {"--series", f.series},
                                              {"--trace", f.trace},
                                              {"--plot", f.plot}});
    // The answer is itself the message to refuse with, and an empty one lets the line through.
    if (!same.empty()) {
        return endWith(refused, same);
    }
    if (parsed.given("--trace") && f.operatorScript.empty()) {
        return endWith(refused,
                       "--trace needs --operator FILE.lua: it writes the calls of a script");
    }
    // The window leaves here, so the defaults and limits below touch batches only.
    if (!out.batch) {
        return settleWindowChallenge(out, parsed);
    }
    // A batch with no source of passengers named gets busy traffic; a list or a profile keeps this
    // default away.
    if (!parsed.given("--traffic") && !parsed.given("--arrivals") && !parsed.given("--profile")) {
        out.options.traffic = Traffic::Level::busy;
    }
    // The reverse of the window's rule: in a batch the operator runs unless it is turned off.
    out.options.operatorOn = !parsed.given("--no-operator");
    if (out.durationTicks == 0) {
        return endWith(refused, "--duration: must be longer than 0");
    }
    // Added in 64 bits, since a 32-bit sum would wrap and pass the test. Seed 4294967295 is
    // accepted with one run and refused with two, whose last seed would be 4294967296.
    const std::uint64_t lastSeed = std::uint64_t{out.options.seed} + out.runs - 1;
    if (parsed.given("--seed") && lastSeed > std::numeric_limits<std::uint32_t>::max()) {
        return endWith(refused, "--seed " + std::to_string(out.options.seed) + " with --runs " +
                                    std::to_string(out.runs) + ": the last run's seed, " +
                                    std::to_string(lastSeed) + ", passes 4294967295");
    }
    return std::nullopt;
}

// What a value of an option is, as a message names it.
std::string kindOfValue(const std::string& valueName) {
    // Matched against the whole value name, so "FILE" does not catch "FILE.lua" and the order of
    // the entries is free.
    static const std::pair<const char*, const char*> kinds[] = {
        {"N", "a whole number"},
        {"TIME", "a time such as 90m, 8h or 3600s"},
        {"FILE", "a file"},
        {"FILE.lua", "a script's file"},
        {"FILE.svg", "a picture's file"},
        {"SECONDS", "a number of seconds"},
        {"PERCENT", "a percentage"},
        {"FROM:TO:STEP", "rates as FROM:TO:STEP"},
        {"FROM:TO", "a stretch of simulated time as FROM:TO"},
        {"LINE", "a line of a trace, or -"},
    };
    for (const auto& [name, kind] : kinds) {
        if (valueName == name) {
            return kind;
        }
    }
    // A name without an entry still reads well: "a|b" becomes "one of a|b", and any other is shown
    // after "a value: ".
    return (valueName.find('|') != std::string::npos ? "one of " : "a value: ") + valueName;
}

// A parse error as one line a person can act on: an option that is none
// names the nearest one, a value left out says what the option takes.
std::string told(const CLI::ParseError& e, const std::vector<Option>& table) {
    // Works by recognising CLI11's own wording. A message it does not recognise is returned as it
    // came, so a change of wording in the library costs only the friendlier text.
    std::string said = e.what();
    // These two are not in the table, but a misspelling of them should find them too.
    std::vector<std::string> names{"--help", "--version"};
    std::transform(table.begin(), table.end(), std::back_inserter(names),
                   [](const Option& o) { return o.name; });
    const std::size_t listed = said.find(" not expected: ");
    if (said.rfind("The following argument", 0) == 0 && listed != std::string::npos) {
        // The 15 is the length of " not expected: ", so the words begin with the first argument
        // listed.
        std::istringstream words(said.substr(listed + 15));
        for (std::string word; words >> word;) {
            // The list can also hold the value typed after an unknown option; only a word with two
            // dashes is taken for a name.
            if (word.rfind("--", 0) != 0) {
                continue;
            }
            // Cuts a value joined to the name: "--rats=5" is looked up as "--rats". Without an
            // equals sign the whole word stays.
            const std::string name = word.substr(0, word.find('='));
            const std::string near = nearestWord(name, names);
            return name + ": no such option; " +
                   (near.empty() ? "elevator --help lists them" : "did you mean " + near + "?");
        }
        return said;
    }
    // "--runs: 1 required TEXT missing"
    const std::size_t colon = said.find(": ");
    // " missing" is 8 characters long. The size is tested before the comparison, because a shorter
    // message would make the subtraction wrap.
    if (colon != std::string::npos && said.find(" required ", colon) != std::string::npos &&
        said.size() > 8 && said.compare(said.size() - 8, 8, " missing") == 0) {
        const std::string name = said.substr(0, colon);
        const auto o = std::find_if(table.begin(), table.end(),
                                    [&](const Option& option) { return option.name == name; });
        // With the value name N, the message becomes "--runs needs a whole number". A flag or a
        // name outside the table keeps the library's words.
        if (o != table.end() && !o->valueName.empty()) {
            return name + " needs " + kindOfValue(o->valueName);
        }
    }
    return said;
}

}  // namespace

std::optional<int> parseCommandLine(int argc, const char* const* argv, CommandLine& out,
                                    const std::vector<Option>& table) {
    CLI::App app{
        "A frame-stepped simulator of one elevator in a six-floor building. Without "
        "--batch it opens its window; with --batch it runs without one and prints a "
        "report.",
        "elevator"};
    app.formatter(std::make_shared<Help>());
    app.set_version_flag("--version", std::string("elevator ") + version);
    // Set before the options' own functions run, so that one of them may replace it.
    out.jobs = usableCores();
    Parsed parsed;
    addOptions(app, table, parsed);
    // Help and version are thrown as kinds of ParseError, so their handlers must stand before the
    // general one, or asking for help would be refused as a mistake. For these two, exit prints
    // the text and returns 0.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return endWith(refused, told(e, table));
    }
    // Nothing reaches `out` until the whole line has parsed. The functions run in the table's
    // order, not the order typed, and a flag's gets an empty text.
    for (const auto& [o, added] : parsed.added) {
        if (added->count() > 0 && o->set) {
            o->set(out, parsed.texts[o->name]);
        }
    }
    return settle(out, parsed);
}

}  // namespace cli
