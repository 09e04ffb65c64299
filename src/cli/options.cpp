// The program's options, each described once: what the command line is made of.

#include "cli/command_line.h"

#include "base/duration.h"
#include "base/layout.h"
#include "base/number.h"
#include "recording/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

namespace cli {

// Reads the three numbers in place, each starting just past the colon that ended the one before,
// then checks their ranges together. The error is written only on failure. It runs twice for a
// --sweep given: once through sweepRates as the check, and once more to store the result.
std::optional<CommandLine::Sweep> parseSweep(const std::string& text, std::string& error) {
    int values[3] = {0, 0, 0};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        // from_chars skips no blanks, takes no plus sign and reports a number too large for an int
        // as a problem, so " 10:20:5" and "+10:20:5" are refused here. A minus sign is read, and
        // the range test below turns the negative number away.
        const auto [stop, problem] = std::from_chars(at, end, values[i]);
        const bool last = i == 2;
        // The first two numbers must stop at a colon and the third at the very end, so "10:20" and
        // "10:20:5:1" both fail. Reaching the end is tested before the character is looked at, so
        // nothing past the text is read as a separator.
        if (problem != std::errc() || (last ? stop != end : stop == end || *stop != ':')) {
            error = "not FROM:TO:STEP in passengers per 5 minutes: " + text;
            return std::nullopt;
        }
        at = stop + 1;
    }
    const CommandLine::Sweep sweep{values[0], values[1], values[2]};
    // These limits also make the arithmetic below sound: with both ends between 1 and 100000 the
    // difference cannot overflow, and a step of at least 1 rules out division by zero.
    if (sweep.from < 1 || sweep.to > 100000 || sweep.from > sweep.to || sweep.step < 1) {
        error = "FROM from 1, TO up to 100000, FROM at most TO and STEP from 1: " + text;
        return std::nullopt;
    }
    // The rates number (TO - FROM) / STEP + 1, as FROM itself is one of them, hence >= and not >.
    // 1:1000:1 gives 999, so 1000 rates, and passes; 1:1001:1 gives 1000 and is refused.
    if ((sweep.to - sweep.from) / sweep.step >= 1000) {
        error = "more than 1000 rates: " + text;
        return std::nullopt;
    }
    return sweep;
}

namespace {

// The checks of values, each the reason a text is refused, or empty.

std::string duration(const std::string& text) {
    // The whole parse comes first; only a text it refuses is looked at again by its parts, to tell
    // a well-formed duration that is too long from a text that is no duration.
    if (parseDuration(text)) {
        return "";
    }
    return durationParts(text)
               ? "longer than a year: " + text + " (at most 8760h)"
               : "not a duration: " + text + " (say 90m, 8h, 3600s or a number of ticks)";
}

// An empty path would be taken for none given.
std::string path(const std::string& text) {
    // Only emptiness is refused: whether a file exists or can be opened is not asked while the
    // options are read. This lets --challenge and --compare share the check, since their values
    // may be words such as "list" or "none" instead of a path.
    return text.empty() ? "an empty path" : "";
}

// Keeps only the reason and drops the parsed stretch; the option's setter parses the same text
// again to store it.
std::string stretch(const std::string& text) {
    std::string error;
    return parseStretch(text, error) ? "" : error;
}

// A picture of more than a working day is too dense to read, and its size
// grows with the passengers in it.
std::string plotStretch(const std::string& text) {
    // The length can be measured only once the text has parsed; otherwise the parser's own reason
    // is passed on at the end.
    std::string error;
    const std::optional<TickStretch> drawn = parseStretch(text, error);
    // Exactly 8 hours still passes, as 0:8h does; one tick more is refused. Only the length
    // counts, so a stretch may begin at any time.
    if (drawn && drawn->until - drawn->from > 8 * ticksPerHour) {
        return "at most 8h of simulated time is drawn: " + text;
    }
    return drawn ? "" : error;
}

// Turns parseSweep into the form an option's check needs: the reason for a refusal, or an empty
// string.
std::string sweepRates(const std::string& text) {
    std::string error;
    return parseSweep(text, error) ? "" : error;
}

// Builds a check for a range. The bounds are captured by value because the returned function
// outlives this call. An option's setter repeats the same bounds when it converts the text; if the
// two drifted apart, a value that passed the check could silently become the setter's fallback.
std::function<std::string(const std::string&)> wholeFrom(long long low, long long high) {
    return [low, high](const std::string& text) {
        return wholeNumber(text, low, high)
                   ? std::string()
                   : text + " is not a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high);
    };
}

// A finite number within its range; `what` names what it counts. A range
// alone lets "nan" through: no comparison holds for it.
std::optional<double> finite(const std::string& text, double low, double high) {
    char* end = nullptr;
    // strtod takes more than plain decimals: leading blanks, exponents such as 1e2 and hexadecimal
    // are read too, and the decimal point follows the current C locale.
    const double value = std::strtod(text.c_str(), &end);
    // An empty text needs its own test, because strtod then stops where it started, which is also
    // the end. Comparing the stop with the full length refuses trailing characters, as in "25s".
    // "inf" and an overflowing 1e999 parse but are not finite.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) || value < low ||
        value > high) {
        return std::nullopt;
    }
    return value;
}

// The counterpart of wholeFrom for fractions, with both bounds included. The lambda keeps the
// pointer `what` and not a copy of its text, so it must be a string literal or something else that
// lives as long as the option table.
std::function<std::string(const std::string&)> numberOf(const char* what, double low, double high) {
    return [what, low, high](const std::string& text) {
        if (finite(text, low, high)) {
            // An explicit std::string, since the lambda's return type is deduced and this return
            // must agree with the one below.
            return std::string();
        }
        char range[96];
        // %g drops needless zeros, giving " from 0.1 to 86400" for --target. It shows six
        // significant digits, so a bound with more would appear rounded in the message.
        std::snprintf(range, sizeof range, " from %g to %g", low, high);
        return text + " is not " + what + range;
    };
}

// Keywords, each the number of its enum's value.
template <class Enum>
using Keywords = std::vector<std::pair<std::string, Enum>>;

// Joins the keywords as "table|csv|json". The same text serves as the value's name in the help and
// as the list in a refusal, so the two cannot disagree.
template <class Enum>
std::string listOf(const Keywords<Enum>& names) {
    std::string list;
    for (const auto& name : names) {
        list += (list.empty() ? "" : "|") + name.first;
    }
    return list;
}

// The match is exact, so upper and lower case differ and abbreviations are not taken. An unknown
// word gives nothing, which oneOf turns into a refusal and the setters into their default.
template <class Enum>
std::optional<Enum> keyword(const Keywords<Enum>& names, const std::string& text) {
    for (const auto& [name, value] : names) {
        if (name == text) {
            return value;
        }
    }
    return std::nullopt;
}

// The check holds its own copy of the keywords, so it does not depend on the lifetime of the list
// passed in.
template <class Enum>
std::function<std::string(const std::string&)> oneOf(const Keywords<Enum>& names) {
    return [names](const std::string& text) {
        return keyword(names, text) ? std::string() : text + " is not one of " + listOf(names);
    };
}

// A local static is built at the first call, so the option table can use it whatever the order in
// which other static objects are initialised. The lists of languages and criteria work the same
// way.
const Keywords<report::Format>& formats() {
    static const Keywords<report::Format> all = {{"table", report::Format::table},
                                                 {"csv", report::Format::csv},
                                                 {"json", report::Format::json}};
    return all;
}

const Keywords<Language>& languages() {
    static const Keywords<Language> all = [] {
        Keywords<Language> names;
        for (std::size_t i = 0; i < languageKeywords.size(); ++i) {
            // The position in languageKeywords is taken as the enum's value, so the keywords must
            // stand in the order of Language's enumerators. Reordering one without the other would
            // make --lang choose the wrong language.
            names.emplace_back(languageKeywords[i], static_cast<Language>(i));
        }
        return names;
    }();
    return all;
}

const Keywords<report::Criterion>& criteria() {
    static const Keywords<report::Criterion> all = [] {
        // Made at full size first because transform overwrites existing elements and does not
        // append. The keywords come from the report's own table, so a criterion added there
        // reaches the help, the check and the setter without a change here.
        Keywords<report::Criterion> names(report::criteria().size());
        std::transform(report::criteria().begin(), report::criteria().end(), names.begin(),
                       [](const report::CriterionDescription& c) {
                           return std::pair<std::string, report::Criterion>(c.keyword, c.criterion);
                       });
        return names;
    }();
    return all;
}

using Group = Option::Group;

// The window's own options beyond the settings: the files a session reads
// and writes. Traffic, rate and seed serve the batch too.
std::vector<Option> windowOptions() {  // NOLINT(readability-function-size): a table
    // One option for each setting of the rules, in the settings' order, converted by
    // settingOption; the vector has its full size beforehand because transform assigns into it.
    // The window's file options are appended after them.
    std::vector<Option> all(recording::settings().size());
    std::transform(recording::settings().begin(), recording::settings().end(), all.begin(),
                   settingOption);
    for (Option& o : all) {
        if (o.name == "--operator") {
            o.check = nullptr;  // a script's path, which may be left out
            // The capture copies the setting's own setter before the new one replaces it, so the
            // call inside reaches the old one and not itself. Both steps are needed: the first
            // updates the options the rules see, the second keeps the script's path among the
            // files.
            o.set = [set = o.set](CommandLine& line, const std::string& script) {
                set(line, script);
                line.files.operatorScript = script;
            };
        }
    }
    // The entries are filled by position. After the help come three flags in a row: whether the
    // value may be left out, whether a replay takes the option, and whether it means something
    // only in a batch. Swapping two of them still compiles. An exclusion holds both ways, so it is
    // written on one side only: --traffic and --rate do not name --arrivals in return.
    all.push_back({"--arrivals",
                   Group::window,
                   "FILE",
                   "Passengers from the CSV file FILE (created, start, destination), in place of "
                   "--traffic; every run the same",
                   false,
                   false,
                   false,
                   path,
                   [](CommandLine& line, const std::string& text) { line.files.arrivals = text; },
                   {"--traffic", "--rate"},
                   ""});
    // Shuts out --arrivals as well, which is why the entry for --arrivals does not mention
    // --profile.
    all.push_back({"--profile",
                   Group::window,
                   "FILE",
                   "The traffic by periods from the CSV file FILE (from, pattern, rate), in place "
                   "of --traffic",
                   false,
                   false,
                   false,
                   path,
                   [](CommandLine& line, const std::string& text) { line.files.profile = text; },
                   {"--traffic", "--rate", "--arrivals"},
                   ""});
    // A replay may be given this one, because the language changes what the window shows and not
    // the session being replayed.
    all.push_back({"--lang",
                   Group::window,
                   listOf(languages()),
                   "The window's language: Polish, as it has always been, or English (default "
                   "pl); a recording made in one replays in the other",
                   false,
                   true,
                   false,
                   oneOf(languages()),
                   [](CommandLine& line, const std::string& text) {
                       // The fallback repeats the default and is not reached once oneOf has passed
                       // the text. The other setters that end in value_or rely on their checks in
                       // the same way.
                       line.language = keyword(languages(), text).value_or(Language::pl);
                   },
                   {},
                   ""});
    all.push_back({"--trace",
                   Group::window,
                   "FILE",
                   "With --operator FILE.lua: write a line of JSON to FILE for every call of the "
                   "script, what it was handed, what it returned and what its presses changed "
                   "(docs/operators.md)",
                   false,
                   false,
                   false,
                   path,
                   [](CommandLine& line, const std::string& text) { line.files.trace = text; },
                   {"--capacity", "--sweep"},
                   ""});
    // Needs --trace, so a stretch given without a file to write is refused instead of having no
    // effect.
    all.push_back({"--trace-between",
                   Group::window,
                   "FROM:TO",
                   "With --trace: keep only the calls from the simulated time FROM up to TO, "
                   "each written as --duration (0:10m, 120m:125m)",
                   false,
                   false,
                   false,
                   stretch,
                   [](CommandLine& line, const std::string& text) {
                       std::string unused;  // it was checked as it was read
                       line.files.traceBetween = parseStretch(text, unused).value_or(TickStretch{});
                   },
                   {},
                   "--trace"});
    // It names no exclusions itself; --sweep, --capacity and --league each list it in their own
    // entries.
    all.push_back(
        {"--passengers",
         Group::window,
         "FILE",
         "Write a CSV row per passenger to FILE, as each finishes; with --batch --challenge, "
         "the runs of every operator it plays, each named in a first column",
         false,
         false,
         false,
         path,
         [](CommandLine& line, const std::string& text) { line.files.passengers = text; },
         {},
         ""});
    return all;
}

// A challenge sets the traffic, the time and the runs itself, so that two
// people's scores compare.
Option challengeOption() {
    // The check accepts any text that is not empty, so a misspelt name is not caught at this
    // point. It is not marked as batch only, since a challenge can also be played in the window.
    return {"--challenge",
            Group::window,
            "NAME|FILE|list",
            "Play a challenge, a shipped one by NAME or a FILE of your own (docs/challenges.md): "
            "in the window, or with --batch on its own seeds, scored in stars; list shows the "
            "shipped ones and your best stars",
            false,
            false,
            false,
            path,
            [](CommandLine& line, const std::string& text) { line.challenge = text; },
            {"--traffic", "--rate", "--seed", "--arrivals", "--profile", "--duration", "--warmup",
             "--runs", "--sweep", "--capacity", "--compare", "--by-period", "--league"},
            ""};
}

// --batch, --capacity, --challenge and --decide are not marked as batch only; the others here are.
// Of all these, a replay takes only --batch and --format, which choose how it is run and reported
// and leave the recorded session as it was. Flags have no value to check, so their check is null
// and their setters ignore the text.
std::vector<Option> batchOptions() {  // NOLINT(readability-function-size): a table
    const Group batch = Group::batch;
    std::vector<Option> all = {
        {"--batch",
         batch,
         "",
         "Run without a window and print a report",
         false,
         true,
         false,
         nullptr,
         [](CommandLine& line, const std::string&) { line.batch = true; },
         {},
         ""},
        {"--duration",
         batch,
         "TIME",
         "Simulated time counted: 90m, 8h, 3600s, or ticks as a bare number (30 a second); at "
         "most a year (default 1h)",
         false,
         false,
         true,
         duration,
         [](CommandLine& line, const std::string& text) {
             // Stored in ticks, whatever unit was typed: at 30 ticks a second, 90m becomes 90 * 60
             // * 30 = 162000.
             line.durationTicks = parseDuration(text).value_or(0);
         },
         {},
         ""},
        {"--warmup",
         batch,
         "TIME",
         "Simulated time run before the statistics count, written as --duration",
         false,
         false,
         true,
         duration,
         [](CommandLine& line, const std::string& text) {
             line.warmupTicks = parseDuration(text).value_or(0);
         },
         {},
         ""},
        {"--runs",
         batch,
         "N",
         "Runs, with seeds SEED, SEED+1, ...",
         false,
         false,
         true,
         wholeFrom(1, 100000),
         [](CommandLine& line, const std::string& text) {
             // The bounds are those of the check above, and they fit an int, so the narrowing cast
             // loses nothing.
             line.runs = static_cast<int>(wholeNumber(text, 1, 100000).value_or(1));
             // Tells an explicit --runs 1 from the default of 1, which the number alone cannot do;
             // --league uses its own number of runs unless one was given.
             line.runsGiven = true;
         },
         {},
         ""},
        {"--jobs",
         batch,
         "N",
         "Threads (default: every core this process may use)",
         false,
         false,
         true,
         wholeFrom(1, 1024),
         [](CommandLine& line, const std::string& text) {
             line.jobs = static_cast<int>(wholeNumber(text, 1, 1024).value_or(1));
         },
         {},
         ""},
        {"--format",
         batch,
         listOf(formats()),
         "The report's form (default table)",
         false,
         true,
         true,
         oneOf(formats()),
         [](CommandLine& line, const std::string& text) {
             line.format = keyword(formats(), text).value_or(report::Format::table);
         },
         {},
         ""},
        {"--series",
         batch,
         "FILE",
         "Write a CSV row per run and 5 simulated minutes to FILE",
         false,
         false,
         true,
         path,
         [](CommandLine& line, const std::string& text) { line.files.series = text; },
         {},
         ""},
        {"--no-operator",
         batch,
         "",
         "Nobody presses the call buttons",
         false,
         false,
         true,
         nullptr,
         [](CommandLine& line, const std::string&) { line.options.operatorOn = false; },
         {"--operator"},
         ""},
        {"--by-period",
         batch,
         "",
         "With --profile: the report for each of its periods too",
         false,
         false,
         true,
         nullptr,
         [](CommandLine& line, const std::string&) { line.byPeriod = true; },
         {},
         "--profile"},
        {"--sweep",
         batch,
         "FROM:TO:STEP",
         "Runs at every rate from FROM to TO passengers per 5 minutes, STEP apart, and a row of "
         "the main figures for each",
         false,
         false,
         true,
         sweepRates,
         [](CommandLine& line, const std::string& text) {
             std::string unused;  // it was checked as it was read
             // Stored as an optional without a fallback: its presence is what marks that a sweep
             // was asked for, so there is no separate flag as with --capacity.
             line.sweep = parseSweep(text, unused);
         },
         {"--rate", "--arrivals", "--profile", "--passengers", "--series"},
         ""},
        {"--compare",
         batch,
         "OPERATOR",
         "Make every run again on the same seed with OPERATOR (builtin, none or FILE.lua) and "
         "report the paired differences",
         false,
         false,
         true,
         path,
         [](CommandLine& line, const std::string& text) { line.compare = text; },
         {},
         ""},
        {"--capacity",
         batch,
         "",
         "Find the highest rate at which every run keeps up, the waiting time stays within "
         "--target (as --criterion takes it) and the share refused within --max-refused",
         false,
         false,
         false,
         nullptr,
         [](CommandLine& line, const std::string&) { line.capacity = true; },
         {"--rate", "--arrivals", "--profile", "--passengers", "--sweep", "--compare"},
         ""},
        {"--criterion",
         batch,
         listOf(criteria()),
         "With --capacity: what --target applies to, the mean waiting time, its 95th "
         "percentile, or the worst 5-minute mean (default mean)",
         false,
         false,
         true,
         oneOf(criteria()),
         [](CommandLine& line, const std::string& text) {
             line.criterion = keyword(criteria(), text).value_or(report::Criterion::mean);
         },
         {},
         "--capacity"},
        {"--target",
         batch,
         "SECONDS",
         "With --capacity: the waiting time aimed at, in seconds, as --criterion takes it "
         "(default 25)",
         false,
         false,
         true,
         numberOf("a number of seconds", 0.1, 86400.0),
         [](CommandLine& line, const std::string& text) {
             // The range repeats that of numberOf above and has to change together with it. The
             // fallback of 25 matches the default in CommandLine and the one named in the help.
             line.targetSeconds = finite(text, 0.1, 86400.0).value_or(25);
         },
         {},
         "--capacity"},
        {"--max-refused",
         batch,
         "PERCENT",
         "With --capacity: the share of the arrivals over all runs that may be refused at the "
         "limit of " +
             std::to_string(layout::maxWaiting) + ", in per cent (default 0.5)",
         false,
         false,
         true,
         numberOf("a share in per cent", 0.0, 100.0),
         [](CommandLine& line, const std::string& text) {
             // Kept in per cent and not as a fraction: 0.5 means one arrival in 200. Both ends are
             // allowed, so 0 accepts no refusals and 100 any share.
             line.maxRefusedPercent = finite(text, 0.0, 100.0).value_or(0.5);
         },
         {},
         "--capacity"},
        {"--league",
         batch,
         "",
         "With --operator FILE.lua: every pattern at its own rate, the script against the "
         "built-in operator and nearest.lua (or what --compare names) on the same seeds, a row a "
         "pattern and one over all (10 runs unless --runs says)",
         false,
         false,
         true,
         nullptr,
         [](CommandLine& line, const std::string&) { line.league = true; },
         {"--traffic", "--rate", "--arrivals", "--profile", "--sweep", "--capacity", "--by-period",
          "--series", "--passengers", "--trace", "--no-operator"},
         "--operator"},
        {"--plot",
         batch,
         "FILE.svg",
         "Draw the first run as a space-time chart in the SVG picture FILE.svg: the car's floor "
         "against time, each passenger waiting at its floor and its ride; with --compare, the "
         "two operators one above the other",
         false,
         false,
         true,
         path,
         [](CommandLine& line, const std::string& text) { line.files.plot = text; },
         {"--sweep", "--capacity", "--league", "--challenge"},
         ""},
        {"--plot-between",
         batch,
         "FROM:TO",
         "With --plot: the stretch of simulated time drawn, each written as --duration, at most "
         "8h long (default 0:10m)",
         false,
         false,
         true,
         plotStretch,
         [](CommandLine& line, const std::string& text) {
             std::string unused;  // it was checked as it was read
             // The fallback is the stretch already held, so the default for the picture stays
             // defined in one place, with the files. --trace-between falls back to an
             // empty-initialised stretch instead.
             line.files.plotBetween = parseStretch(text, unused).value_or(line.files.plotBetween);
         },
         {},
         "--plot"},
    };
    // Stands among the batch's options in the table, yet its group remains window; the group field
    // and the position are independent.
    all.push_back(challengeOption());
    // Only an empty line is refused here. "-" passes as an ordinary text and is stored as it is;
    // reading stdin is left to whoever uses the stored value.
    all.push_back(
        {"--decide",
         batch,
         "LINE",
         "With --operator FILE.lua: hand one line of a --trace (- reads it from stdin) to the "
         "script's decide, outside any run, and print what it returns, its wake and its log as "
         "JSON",
         false,
         false,
         false,
         [](const std::string& text) { return text.empty() ? "an empty line" : ""; },
         [](CommandLine& line, const std::string& text) { line.decide = text; },
         {},
         ""});
    return all;
}

// A replay takes both: --replay because it is what starts one, and --record because a replayed
// session may itself be written to a file. --record is shut out by --batch, while --replay works
// with or without it.
std::vector<Option> recordingOptions() {
    const Group recorded = Group::recording;
    return {
        {"--record",
         recorded,
         "FILE",
         "Write every frame step of the session to FILE",
         false,
         true,
         false,
         path,
         [](CommandLine& line, const std::string& text) { line.files.record = text; },
         {"--batch"},
         ""},
        {"--replay",
         recorded,
         "FILE",
         "Play the session recorded in FILE (in the window, or with --batch as fast as it goes); "
         "it starts as the recording did, so it takes none of the options that set a session or "
         "the runs up",
         false,
         true,
         false,
         path,
         [](CommandLine& line, const std::string& text) { line.files.replay = text; },
         {},
         ""},
    };
}

}  // namespace

// Copies the setting's description and adapts its one function, `given`, to the two an option
// needs. The fields not set here keep their defaults: no exclusions, no needed option, not batch
// only, and not taken by a replay.
Option settingOption(const recording::Setting& setting) {
    Option o;
    o.name = setting.option;
    o.group = Option::Group::window;
    o.valueName = setting.valueName;
    o.help = setting.help;
    o.optionalValue = setting.optionalValue;
    // `given` both judges the text and stores the value, so the check runs it on a throwaway
    // Options and keeps only the reason. Checking a value therefore leaves the real command line
    // untouched. The function is copied into the lambda, which may outlive `setting`.
    o.check = [given = setting.given](const std::string& text) {
        Options scratch;
        return given(text, scratch);
    };
    // The same function again, this time on the real options. The reason it returns is dropped, as
    // the check is the place where a text is refused.
    o.set = [given = setting.given](CommandLine& line, const std::string& text) {
        given(text, line.options);
    };
    return o;
}

// Built once, at the first call, and then kept to the end of the program, so the reference and
// pointers into the table stay valid. It is also the default table of parseCommandLine.
const std::vector<Option>& options() {
    static const std::vector<Option> all = [] {
        std::vector<Option> table = windowOptions();
        // The order of the groups is fixed here: window first, then batch, then recording, with
        // each function's own order kept inside its group.
        for (std::vector<Option> more : {batchOptions(), recordingOptions()}) {
            table.insert(table.end(), more.begin(), more.end());
        }
        return table;
    }();
    return all;
}

}  // namespace cli
