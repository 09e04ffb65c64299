/*
 * Turns the text of a recording, from memory or from an open file, back into a Recording, and then
 * hands its inputs out one frame step at a time. parse and read wrap their source in a Lines
 * object and give it to a Parser, whose run takes three header lines and then sends each further
 * line to a handler chosen by its first word. A handler that fails leaves its message in the
 * parser's error and returns false, and run passes the message to the caller. The handlers share
 * lastStep, which keeps steps from going backwards, and the current line, which words() views
 * without copying.
 */
#include "recording/recording.h"

#include "recording/settings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "base/layout.h"
#include "files/input_file.h"
#include "files/passenger_files.h"
#include "script/script_operator.h"

namespace recording {

namespace {

// The longest line the reader takes: the program writes lines of well under
// a hundred characters, and a file without line ends must not fill memory.
constexpr std::size_t longestLine = 4096;

// Hands the parser one line at a time, without its line end (a carriage
// return before it, as an editor on another system may add, is dropped).
class Lines {
  public:
    // cutLine still delivers the characters, but says that the text stopped before a line end.
    // After tooLong the source may stand in the middle of a line, so reading must stop there.
    enum class Got : std::uint8_t { line, cutLine, end, tooLong };
    Lines() = default;
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;
    virtual ~Lines() = default;
    virtual Got next(std::string& line) = 0;

  protected:
    // A line of at most longestLine characters, and a carriage return after them.
    static Got ended(std::string& line, bool cut) {
        // Dropped before the length is checked, so that a line of exactly longestLine characters
        // passes with or without a carriage return.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.size() > longestLine) {
            return Got::tooLong;
        }
        return cut ? Got::cutLine : Got::line;
    }
};

// Views the caller's text without copying it, so the text must outlive this object.
class TextLines final : public Lines {
  public:
    explicit TextLines(std::string_view text) : text(text) {}
    Got next(std::string& line) override {
        if (position >= text.size()) {
            return Got::end;
        }
        // Without another line end find gives npos, the largest value, and the minimum turns that
        // into the end of the text.
        const std::size_t end = std::min(text.find('\n', position), text.size());
        if (end - position > longestLine + 1) {  // past a line and its carriage return
            return Got::tooLong;
        }
        line.assign(text.substr(position, end - position));
        position = end + 1;
        // "a\n" gives a whole line and then the end; "a" alone gives a cut line, because its end
        // is the end of the text.
        return ended(line, end == text.size());
    }

  private:
    std::string_view text;
    std::size_t position = 0;
};

// Reads a file a line at a time, so that nothing longer than one line is
// held before it is checked.
class FileLines final : public Lines {
  public:
    // The file stays the caller's, who must keep it open while lines are read and close it
    // afterwards.
    explicit FileLines(std::FILE* file) : file(file) {}
    Got next(std::string& line) override {
        line.clear();
        int c = 0;
        while ((c = std::getc(file)) != EOF && c != '\n') {
            if (line.size() > longestLine) {  // past a line and its carriage return
                return Got::tooLong;
            }
            line.push_back(static_cast<char>(c));
        }
        // An end of file straight after a line end is the normal end; after some characters it
        // makes a cut line. A read error also arrives as EOF here, which is why read() asks ferror
        // once parsing is done.
        if (c == EOF && line.empty()) {
            return Got::end;
        }
        return ended(line, c == EOF);
    }

  private:
    std::FILE* file;
};

// Reads a recording line by line, with the line number for every fault.
class Parser {
  public:
    Parser(Lines& lines, const std::string& name) : lines(lines), name(name) {}

    std::optional<Recording> run(std::string& out);

  private:
    bool nextLine();
    // Returns false in every case, so that a check can tell its fault and leave with one return
    // statement. A later call replaces the message, so a caller must not call it again for a fault
    // already told.
    bool fail(const std::string& reason) {
        error = name + ":" + std::to_string(lineNumber) + ": " + reason;
        return false;
    }
    // Whitespace-separated words of the current line.
    std::vector<std::string_view> words() const;
    bool number(std::string_view word, std::int64_t low, std::int64_t high, std::int64_t& out,
                const char* what);
    bool checksum(std::string_view word, std::uint64_t& out);
    bool header(Recording& r);
    bool options(Options& o);
    bool stepLine(const std::vector<std::string_view>& w, Recording& r);
    bool scriptBlock(const std::vector<std::string_view>& w, Recording& r);
    bool arrivalsBlock(const std::vector<std::string_view>& w, Recording& r);
    bool profileBlock(const std::vector<std::string_view>& w, Recording& r);
    bool challengeBlock(const std::vector<std::string_view>& w, Recording& r);
    bool textBlock(std::int64_t count, std::size_t mostBytes, const char* what,
                   const char* tooLarge, std::string& text);
    bool unescape(std::string_view text, std::string& out);
    bool field(const std::vector<std::string_view>& w, std::size_t& i, FrameInput& input);

    Lines& lines;
    std::string name;
    // The views from words() point into this string: the next nextLine() overwrites them, so a
    // block must take what it needs from its first line before it reads on.
    std::string line;
    int lineNumber = 0;
    bool lastLineCut = false;  // the text ended in the middle of a line
    // Tells the two reasons for a false nextLine() apart: when set, the fault is already in
    // `error`; when not, the text simply ended.
    bool tooLong = false;
    std::string error;
    // The input as of the last step line. A step line names only what changed, so the next one
    // starts from this.
    FrameInput state;
    // The highest step named so far by a step line, a script, a checksum or the end line.
    std::int64_t lastStep = 0;
    std::size_t scriptBytes = 0;  // of every script so far
};

// False at the end of the text and for a line that is too long. The end does not count as a line,
// so a "cut short" fault names the last line that was there.
bool Parser::nextLine() {
    const Lines::Got got = lines.next(line);
    if (got == Lines::Got::end) {
        return false;
    }
    ++lineNumber;
    if (got == Lines::Got::tooLong) {
        tooLong = true;
        fail("a line longer than " + std::to_string(longestLine) +
             " characters: not a recording of this program");
        return false;
    }
    lastLineCut = got == Lines::Got::cutLine;
    return true;
}

// Only the space character separates words, and several in a row count as one; a tab stays part of
// its word.
std::vector<std::string_view> Parser::words() const {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ') {
            ++i;
        }
        if (i > start) {
            out.push_back(std::string_view(line).substr(start, i - start));
        }
    }
    return out;
}

// The whole word must be a decimal number within low and high, both included; `out` is left alone
// on a fault. from_chars stops at the first character it cannot use, so "12x" reads as 12 with
// `end` before the x, and is refused for that.
bool Parser::number(std::string_view word, std::int64_t low, std::int64_t high, std::int64_t& out,
                    const char* what) {
    std::int64_t value = 0;
    const auto [end, status] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (status == std::errc::result_out_of_range) {
        return fail(std::string(what) + " out of range: " + std::string(word));
    }
    if (status != std::errc() || end != word.data() + word.size()) {
        return fail(std::string("not a number for the ") + what + ": " + std::string(word));
    }
    if (value < low || value > high) {
        return fail(std::string(what) + " out of range: " + std::string(word));
    }
    out = value;
    return true;
}

// Sixteen hex digits are exactly 64 bits, so the value cannot overflow. The length is checked
// apart, since from_chars would take fewer digits; a "0x" prefix fails because parsing stops at
// the x.
bool Parser::checksum(std::string_view word, std::uint64_t& out) {
    std::uint64_t value = 0;
    const auto [end, status] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
    if (word.size() != 16 || status != std::errc() || end != word.data() + word.size()) {
        return fail("not a checksum of 16 hex digits: " + std::string(word));
    }
    out = value;
    return true;
}

bool Parser::options(Options& o) {
    const std::vector<std::string_view> w = words();
    if (w.empty() || w[0] != "options") {
        return fail("the third line should give the options");
    }
    const std::string why = readOptions({w.begin() + 1, w.end()}, o);
    if (!why.empty()) {
        return fail(why);
    }
    return true;
}

// Takes the first three lines in their fixed order: magic and format version, program version,
// options. The first line is not checked for being cut, so that a text without line ends is told
// as no recording rather than as a short one.
bool Parser::header(Recording& r) {
    if (!nextLine()) {
        // nextLine() does not count the end of the text, so the number is set by hand to the line
        // that was expected.
        lineNumber = 1;
        return tooLong ? false : fail("empty: not a recording");
    }
    const std::vector<std::string_view> first = words();
    if (first.size() != 2 || first[0] != magic) {
        return fail("not a recording of this program (it should start with \"" +
                    std::string(magic) + "\")");
    }
    std::int64_t version = 0;
    if (!number(first[1], 0, 1000000, version, "format version")) {
        return false;
    }
    if (version != formatVersion && version != inputsFormatVersion) {
        return fail("format version " + std::to_string(version) + ", this program reads versions " +
                    std::to_string(formatVersion) + " and " + std::to_string(inputsFormatVersion));
    }
    // Kept before anything else is read, because the script, arrivals, profile and challenge
    // blocks are each refused unless this is inputsFormatVersion.
    r.header.version = static_cast<int>(version);
    if (!nextLine() || lastLineCut) {
        if (tooLong) {
            return false;
        }
        lineNumber = 2;
        return fail("the header is cut short");
    }
    const std::vector<std::string_view> program = words();
    if (program.size() != 2 || program[0] != "program") {
        return fail("the second line should name the program's version");
    }
    r.header.program = std::string(program[1]);
    if (!nextLine() || lastLineCut) {
        if (tooLong) {
            return false;
        }
        lineNumber = 3;
        return fail("the header is cut short");
    }
    return options(r.header.options);
}

// The fields of a step line that hold numbers: the letter, the names of
// its values in messages (one or two), their range, and what they set.
struct NumberField {
    // A null second name marks a field of one value; its setter then gets 0 as the second.
    std::string_view letter;
    // cppcheck-suppress unusedStructMember ; read through the table's pointer
    std::array<const char*, 2> names{};
    std::int64_t low = 0;
    std::int64_t high = 0;
    // cppcheck-suppress unusedStructMember ; called through the table's pointer
    void (*set)(FrameInput& input, std::int64_t first, std::int64_t second) = nullptr;
};
// One row for each field with numbers, so field() can check and store them all alike. The setters
// run after the range check, so their casts to int lose nothing.
const NumberField numberFields[] = {
    {"p",
     {"pointer x", "pointer y"},
     -100000,
     100000,
     [](FrameInput& in, std::int64_t x, std::int64_t y) {
         in.pointer = {static_cast<int>(x), static_cast<int>(y)};
     }},
    {"b",
     {"button", "button"},
     0,
     1,
     [](FrameInput& in, std::int64_t first, std::int64_t later) {
         in.leftFirst = first == 1;
         in.leftLater = later == 1;
     }},
    {"x",
     {"Escape", nullptr},
     0,
     1,
     [](FrameInput& in, std::int64_t down, std::int64_t) { in.escape = down == 1; }},
    {"f",
     {"focus", nullptr},
     0,
     1,
     [](FrameInput& in, std::int64_t focus, std::int64_t) { in.focus = focus == 1; }},
    {"t",
     {"ticks", nullptr},
     0,
     8,
     [](FrameInput& in, std::int64_t ticks, std::int64_t) {
         in.tickLimit = static_cast<int>(ticks);
     }},
};

// The field at w[i] and its values, into `input`; `i` is left on its last value.
bool Parser::field(const std::vector<std::string_view>& w, std::size_t& i, FrameInput& input) {
    // Whether n values follow w[i]. In "5 p 10 20" the p is at 1, and 1 + 2 < 4 holds; without the
    // 20 it would not.
    const auto need = [&](std::size_t n) {
        return i + n < w.size() ? true
                                : fail("\"" + std::string(w[i]) + "\" needs " + std::to_string(n) +
                                       (n == 1 ? " value" : " values"));
    };
    const auto* const numbers =
        std::find_if(std::begin(numberFields), std::end(numberFields),
                     [&](const NumberField& f) { return f.letter == w[i]; });
    if (numbers != std::end(numberFields)) {
        const std::size_t count = numbers->names[1] ? 2 : 1;
        std::int64_t values[2] = {0, 0};
        if (!need(count)) {
            return false;
        }
        for (std::size_t k = 0; k < count; ++k) {
            if (!number(w[i + 1 + k], numbers->low, numbers->high, values[k], numbers->names[k])) {
                return false;
            }
        }
        numbers->set(input, values[0], values[1]);
        // Steps over the values only; the loop in stepLine adds the one that leads to the next
        // field.
        i += count;
        return true;
    }
    if (w[i] == "k") {
        if (!need(1)) {
            return false;
        }
        const auto key = std::find(keyNames.begin(), keyNames.end(), w[i + 1]);
        if (key == keyNames.end()) {
            return fail("unknown key: " + std::string(w[i + 1]));
        }
        input.event = FrameInput::Event::key;
        // A name's place in keyNames is the key's value, and Writer::step uses the same table the
        // other way round. The order of the names must therefore match the order of Key.
        input.key = static_cast<Key>(key - keyNames.begin());
        i += 1;
        return true;
    }
    if (w[i] == "c") {
        input.event = FrameInput::Event::closed;
        return true;
    }
    return fail("unknown field: " + std::string(w[i]));
}

// Also gets any line whose first word run() does not know, so an unknown word is told as not being
// a number for the frame step.
bool Parser::stepLine(const std::vector<std::string_view>& w, Recording& r) {
    std::int64_t step = 0;
    if (!number(w[0], 1, mostSteps, step, "frame step")) {
        return false;
    }
    // Equal is refused too: a step has one line at most, and it must stand before a checksum or
    // script of the same step.
    if (step <= lastStep) {
        return fail("frame step " + std::to_string(step) + " does not come after " +
                    std::to_string(lastStep));
    }
    lastStep = step;
    FrameInput input = state;
    // Event, key and tick limit belong to a single step, so they are cleared, while pointer,
    // button, Escape and focus carry over. After "3 p 10 20", a line "7 c" still has the pointer
    // at 10, 20.
    input.event = FrameInput::Event::none;
    input.key = Key::other;
    input.tickLimit = -1;
    for (std::size_t i = 1; i < w.size(); ++i) {
        if (!field(w, i, input)) {
            return false;
        }
    }
    state = input;
    // The whole input is stored, not the change, so that Player can hand it out as it is.
    r.lines.push_back({step, input});
    r.length = step;
    return true;
}

// Appends to `out`, turning each \xHH back into one byte: "a\x0ab" becomes an a, a line feed and a
// b.
bool Parser::unescape(std::string_view text, std::string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        unsigned value = 0;
        const char* first = text.data() + i + 2;
        const char* last = first + 2;
        // The length is asked first, so that from_chars reads two characters only where the text
        // has them. Comparing its end with `last` refuses an escape with fewer than two hex
        // digits.
        if (i + 3 >= text.size() || text[i + 1] != 'x' ||
            std::from_chars(first, last, value, 16).ptr != last) {
            return fail("a backslash that is not \\xHH");
        }
        out += static_cast<char>(value);
        i += 3;
    }
    return true;
}

// COUNT lines of a text: "|" starts a line of it, "+" carries on the one
// before; at most `mostBytes` of it, or `tooLarge`.
bool Parser::textBlock(std::int64_t count, std::size_t mostBytes, const char* what,
                       const char* tooLarge, std::string& text) {
    // Joined while still escaped and decoded at the end, because the writer cuts long lines by
    // length: one line may end in "\x" and the "+" line after it begin with "0a".
    std::string escapedText;
    for (std::int64_t n = 0; n < count; ++n) {
        // Unlike a cut line between blocks, which run() lets go, a cut line in a block is a fault:
        // the text would be incomplete.
        if (!nextLine() || lastLineCut) {
            return tooLong ? false : fail(std::string("the ") + what + " is cut short");
        }
        if (line.empty() || (line[0] != '|' && line[0] != '+') || (n == 0 && line[0] == '+')) {
            return fail(std::string("a line of the ") + what + " should start with \"|\" or \"+\"");
        }
        if (line[0] == '|' && n > 0) {
            escapedText += '\n';
        }
        escapedText += line.substr(1);
        // An escape takes four characters for one byte, so a longer text must exceed mostBytes
        // once decoded. Stopping here bounds the memory before the whole block is read; the exact
        // check follows the decoding.
        if (escapedText.size() > 4 * mostBytes) {
            return fail(tooLarge);
        }
    }
    // Line ends were added between lines only, so the last one gets its own here. A block of no
    // lines stays an empty text.
    if (count > 0) {
        escapedText += '\n';
    }
    if (!unescape(escapedText, text)) {
        return false;
    }
    if (text.size() > mostBytes) {
        return fail(tooLarge);
    }
    return true;
}

// "challenge COUNT NAME" before the first step, then COUNT lines of the
// challenge's file, as a script's are kept.
bool Parser::challengeBlock(const std::vector<std::string_view>& w, Recording& r) {
    constexpr std::int64_t mostLines = 10000;
    std::int64_t count = 0;
    if (r.header.version != inputsFormatVersion) {
        return fail("a challenge in a recording of version " + std::to_string(formatVersion));
    }
    if (!r.header.challengeText.empty() || lastStep > 0 || !r.lines.empty() || !r.scripts.empty()) {
        return fail("a challenge comes once, before the first step");
    }
    if (w.size() < 3) {
        return fail("\"challenge\" takes a number of lines and a name");
    }
    if (!number(w[1], 1, mostLines, count, "number of lines")) {
        return false;
    }
    // The name may hold spaces, so it is cut from the line and not taken from the words. In
    // "challenge 12 My name" it starts at 9 + 2 + 2 = 13. It must be read before textBlock, which
    // overwrites the line.
    const std::size_t nameAt = w[0].size() + w[1].size() + 2;
    if (!unescape(std::string_view(line).substr(nameAt), r.header.challengeName) ||
        !textBlock(count, mostChallengeBytes, "challenge", "a challenge larger than 64 KiB",
                   r.header.challengeText)) {
        return false;
    }
    if (r.header.challengeText.empty()) {
        return fail("an empty challenge");
    }
    return true;
}

// "script STEP COUNT NAME", then COUNT lines: "|" starts a line of the
// script's text, "+" carries on the one before.
bool Parser::scriptBlock(const std::vector<std::string_view>& w, Recording& r) {
    constexpr std::int64_t mostLines = 100000;
    constexpr std::size_t mostBytes = script::maxScriptBytes;
    std::int64_t step = 0;
    std::int64_t count = 0;
    if (r.header.version != inputsFormatVersion) {
        return fail("a script in a recording of version " + std::to_string(formatVersion));
    }
    if (w.size() < 4) {
        return fail("\"script\" takes a frame step, a number of lines and a name");
    }
    if (!number(w[1], 0, mostSteps, step, "frame step") ||
        !number(w[2], 0, mostLines, count, "number of lines")) {
        return false;
    }
    // Equal is allowed here, so a script can follow the step line or the checksum of its own step.
    // Step 0 is allowed as well, before any step line.
    if (step < lastStep) {
        return fail("frame step " + std::to_string(step) + " does not come after " +
                    std::to_string(lastStep));
    }
    Script script;
    // The name is the rest of the line; the fields before it have one space each.
    const std::size_t nameAt = w[0].size() + w[1].size() + w[2].size() + 3;
    if (!unescape(std::string_view(line).substr(nameAt), script.name)) {
        return false;
    }
    if (!textBlock(count, mostBytes, "script", "a script larger than 1 MiB", script.text)) {
        return false;
    }
    // Counts the decoded bytes of all scripts together, since many scripts within their own limit
    // could still fill the memory.
    scriptBytes += script.text.size();
    if (scriptBytes > mostScriptBytes) {
        return fail("scripts of more than 32 MiB in all: not a recording of this program");
    }
    lastStep = step;
    // A second script at the same step takes the place of the first, though the bytes of both have
    // been counted.
    r.scripts[step] = std::move(script);
    r.header.scriptKept = true;
    return true;
}

// "arrivals COUNT" before the first step, then COUNT lines "TICK START
// DESTINATION": the session's passenger list, in the order they come.
bool Parser::arrivalsBlock(const std::vector<std::string_view>& w, Recording& r) {
    if (r.header.version != inputsFormatVersion) {
        return fail("a passenger list in a recording of version " + std::to_string(formatVersion));
    }
    // A script may stand at step 0 and leave lastStep at 0, so the scripts are asked about as well
    // as the step.
    if (r.header.options.arrivals || lastStep > 0 || !r.lines.empty() || !r.scripts.empty()) {
        return fail("a passenger list comes once, before the first step");
    }
    std::int64_t count = 0;
    if (w.size() != 2 || !number(w[1], 1, static_cast<std::int64_t>(files::mostArrivals), count,
                                 "number of passengers")) {
        // With two words number() has already told the fault; only a wrong count of words still
        // needs a message.
        return w.size() == 2 ? false : fail("\"arrivals\" takes a number of passengers");
    }
    std::vector<Arrival> list;  // grown as the lines come, not as the count claims
    for (std::int64_t n = 0; n < count; ++n) {
        if (!nextLine() || lastLineCut) {
            return tooLong ? false : fail("the passenger list is cut short");
        }
        const std::vector<std::string_view> p = words();
        std::int64_t tick = 0;
        std::int64_t start = 0;
        std::int64_t destination = 0;
        if (p.size() != 3) {
            return fail("a passenger is a tick, a start floor and a destination");
        }
        if (!number(p[0], 0, 8 * mostSteps, tick, "tick") ||
            !number(p[1], 0, layout::floorCount - 1, start, "floor") ||
            !number(p[2], 0, layout::floorCount - 1, destination, "floor")) {
            return false;
        }
        // Passengers may share a tick, so only an earlier one is refused.
        if (!list.empty() && tick < list.back().tick) {
            return fail("a passenger who comes before the one above");
        }
        list.push_back({tick, static_cast<int>(start), static_cast<int>(destination)});
    }
    // Set once the whole list has been read. The pointer also marks that a list was given, which
    // is how a second block is refused; being const, the list can be shared by copies of the
    // options.
    r.header.options.arrivals = std::make_shared<const std::vector<Arrival>>(std::move(list));
    return true;
}

// "profile COUNT" before the first step, then COUNT lines "TICK PATTERN
// RATE": the session's traffic by periods, the rate in C's hexadecimal
// floating form, exact to the bit.
bool Parser::profileBlock(const std::vector<std::string_view>& w, Recording& r) {
    if (r.header.version != inputsFormatVersion) {
        return fail("a profile in a recording of version " + std::to_string(formatVersion));
    }
    if (r.header.options.profile || lastStep > 0 || !r.lines.empty() || !r.scripts.empty()) {
        return fail("a profile comes once, before the first step");
    }
    std::int64_t count = 0;
    if (w.size() != 2 || !number(w[1], 1, 10000, count, "number of periods")) {
        return w.size() == 2 ? false : fail("\"profile\" takes a number of periods");
    }
    std::vector<TrafficPeriod> periods;
    for (std::int64_t n = 0; n < count; ++n) {
        if (!nextLine() || lastLineCut) {
            return tooLong ? false : fail("the profile is cut short");
        }
        const std::vector<std::string_view> p = words();
        std::int64_t tick = 0;
        if (p.size() != 3) {
            return fail("a period is a tick, a pattern and a rate");
        }
        if (!number(p[0], 0, 8 * mostSteps, tick, "tick")) {
            return false;
        }
        // Stricter than for passengers: two periods at one tick would leave open which of them
        // holds.
        if (!periods.empty() && tick <= periods.back().tick) {
            return fail("a period that does not start after the one above");
        }
        const std::optional<Traffic::Level> level = Traffic::named(p[1]);
        // strtod needs a terminated string, which a view does not promise. It reads the
        // hexadecimal form the writer prints: 0x1.8p+3 is 1.5 times 8, or 12.
        const std::string rateText(p[2]);
        char* end = nullptr;
        const double rate = std::strtod(rateText.c_str(), &end);
        if (!level) {
            return fail("not a traffic pattern: " + std::string(p[1]));
        }
        // strtod also accepts "inf" and "nan", and a NaN would pass both comparisons, so
        // finiteness is asked for by itself.
        if (end != rateText.c_str() + rateText.size() || !std::isfinite(rate) || rate < 0 ||
            rate > 100000) {
            return fail("not a rate: " + rateText);
        }
        periods.push_back({tick, *level, rate});
    }
    r.header.options.profile =
        std::make_shared<const std::vector<TrafficPeriod>>(std::move(periods));
    return true;
}

// Returns the recording, or nothing with the reason in `out`; `out` is not touched on success. A
// recording without an end line is returned too, with `complete` false.
std::optional<Recording> Parser::run(std::string& out) {
    Recording r;
    if (!header(r)) {
        out = error;
        return std::nullopt;
    }
    while (nextLine()) {
        // Dropped even if it would parse: "12 p 10 2" may be the start of "12 p 10 200".
        if (lastLineCut) {
            break;  // a line cut short by a killed program: the steps before it stand
        }
        const std::vector<std::string_view> w = words();
        if (r.complete) {
            fail("nothing may follow the end line");
            out = error;
            return std::nullopt;
        }
        bool ok = true;
        if (w.empty()) {
            ok = fail("an empty line");
        } else if (w[0] == "h" || w[0] == "end") {
            std::int64_t step = 0;
            std::uint64_t sum = 0;
            // number() and checksum() run in this order and stop at the first fault, so its
            // message is the one kept.
            ok = w.size() == 3
                     ? number(w[1], 0, mostSteps, step, "frame step") && checksum(w[2], sum)
                     : fail("\"" + std::string(w[0]) + "\" takes a frame step and a checksum");
            if (ok && step < lastStep) {
                ok = fail("frame step " + std::to_string(step) + " does not come after " +
                          std::to_string(lastStep));
            }
            if (ok) {
                // Steps in which nothing changed have no line, so the length may come from a
                // checksum or end line alone.
                r.length = std::max(r.length, step);
                lastStep = step;
                // Looked up by step in verify() during a replay. An end line at the step of an h
                // line replaces its sum.
                r.checksums[step] = sum;
                r.complete = w[0] == "end";
            }
        } else if (w[0] == "script") {
            ok = scriptBlock(w, r);
        } else if (w[0] == "arrivals") {
            ok = arrivalsBlock(w, r);
        } else if (w[0] == "profile") {
            ok = profileBlock(w, r);
        } else if (w[0] == "challenge") {
            ok = challengeBlock(w, r);
        } else {
            ok = stepLine(w, r);
        }
        if (!ok) {
            out = error;
            return std::nullopt;
        }
    }
    // The loop ends alike for the end of the text and for a line too long; only the second is a
    // fault.
    if (tooLong) {
        out = error;
        return std::nullopt;
    }
    return r;
}

}  // namespace

// `name` serves only to begin the messages. Running out of memory is turned into a message as
// well, so the caller sees one kind of failure for it and for a malformed text.
std::optional<Recording> parse(std::string_view text, const std::string& name, std::string& error) {
    try {
        TextLines lines(text);
        return Parser(lines, name).run(error);
    } catch (const std::bad_alloc&) {
        error = name + ": too large to replay: the memory ran out";
        return std::nullopt;
    }
}

std::optional<Recording> read(const std::string& path, std::string& error) {
    const files::File file(files::openRegularFile(path, "a recording", error));
    if (!file) {
        return std::nullopt;
    }
    FileLines lines(file.get());
    // Declared outside the try block because the result is checked once more against the file's
    // state below.
    std::optional<Recording> r;
    try {
        r = Parser(lines, path).run(error);
    } catch (const std::bad_alloc&) {
        error = path + ": too large to replay: the memory ran out";
        return std::nullopt;
    }
    // getc gives EOF for a failed read too, so the parser may have taken half a file for a
    // recording with its end missing. Such a result is thrown away; a fault the parser found
    // itself keeps its own message.
    if (r && std::ferror(file.get())) {
        error = path + ": cannot be read: " + std::strerror(errno);
        r.reset();
    }
    return r;
}

// Counts first, so the first call is step 1, the lowest a step line can have. It depends on the
// lines' steps rising strictly: a line whose step had passed would not match again, and those
// behind it would be stuck. After the last line it goes on giving quiet steps.
FrameInput Player::next() {
    ++played;
    if (line < recording.lines.size() && recording.lines[line].step == played) {
        state = recording.lines[line++].input;
        return state;
    }
    // A copy, so that `state` stays as its line gave it. If step 3 moved the pointer and pressed a
    // key, step 4 has the same pointer and no key.
    FrameInput quiet = state;
    quiet.event = FrameInput::Event::none;
    quiet.key = Key::other;
    quiet.tickLimit = -1;
    return quiet;
}

}  // namespace recording
