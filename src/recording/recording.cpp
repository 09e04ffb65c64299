#include "recording/recording.h"

#include "recording/settings.h"

#include "base/terminal.h"

#include <sys/stat.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

namespace recording {

namespace {

std::string hex(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// A backslash, and any byte that is not printable ASCII, as \xHH.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || byte < 0x20 || byte > 0x7e) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

// A text as a block's lines: "|" starts a line of it, "+" carries on the
// one before, so that no line of the recording grows past a few thousand bytes.
std::vector<std::string> textLines(const std::string& text) {
    constexpr std::size_t piece = 2000;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t stop = text.find('\n', start);
        stop = stop == std::string::npos ? text.size() : stop;
        const std::string line = escaped(std::string_view(text).substr(start, stop - start));
        for (std::size_t at = 0; at == 0 || at < line.size(); at += piece) {
            lines.push_back((at == 0 ? "|" : "+") + line.substr(at, piece));
        }
        start = stop + 1;
    }
    return lines;
}

}  // namespace

std::optional<Writer> Writer::create(const std::string& path, const Header& header,
                                     std::string& error) {
    files::File opened(std::fopen(path.c_str(), "w"));
    if (!opened) {
        error = path + ": cannot create the recording: " + std::strerror(errno);
        return std::nullopt;
    }
    std::FILE* file = opened.get();
    Writer writer(std::move(opened), path);
    const int version = header.versionToWrite();
    const std::string head = std::string(magic) + " " + std::to_string(version) + "\nprogram " +
                             header.program + "\n" + optionsLine(header.options) + "\n";
    bool written = std::fputs(head.c_str(), file) >= 0;
    if (header.options.arrivals) {
        const std::vector<Arrival>& list = *header.options.arrivals;
        written = written && std::fprintf(file, "arrivals %zu\n", list.size()) > 0;
        for (std::size_t i = 0; written && i < list.size(); ++i) {
            written = std::fprintf(file, "%lld %d %d\n", static_cast<long long>(list[i].tick),
                                   list[i].start, list[i].destination) > 0;
        }
    }
    if (header.options.profile) {
        const std::vector<TrafficPeriod>& periods = *header.options.profile;
        written = written && std::fprintf(file, "profile %zu\n", periods.size()) > 0;
        for (std::size_t i = 0; written && i < periods.size(); ++i) {
            // The rate to the bit, so that a replay draws the same passengers.
            written =
                std::fprintf(file, "%lld %s %a\n", static_cast<long long>(periods[i].tick),
                             Traffic::describe(periods[i].level).keyword, periods[i].rate) > 0;
        }
    }
    if (!header.challengeText.empty()) {
        const std::vector<std::string> lines = textLines(header.challengeText);
        written = written && std::fprintf(file, "challenge %zu %s\n", lines.size(),
                                          escaped(header.challengeName).c_str()) > 0;
        for (std::size_t i = 0; written && i < lines.size(); ++i) {
            written = std::fprintf(file, "%s\n", lines[i].c_str()) > 0;
        }
    }
    // Here the one line is the caller's: the session has not started.
    if (!written || std::fflush(file) != 0) {
        error = path + ": cannot write the recording: " + std::strerror(errno);
        return std::nullopt;
    }
    return writer;
}

void Writer::write(const std::string& line, bool flush) {
    if (failed || !file) {
        return;
    }
    const bool written =
        std::fputs(line.c_str(), file.get()) >= 0 && (!flush || std::fflush(file.get()) == 0);
    if (!written) {
        failed = true;
        tell("recording stopped: cannot write " + path + ": " + std::strerror(errno));
    }
}

// Only what changed since the last line: the pointer (p), the left button's
// first and later reads (b), Escape (x), the focus (f); and the step's own:
// its event, a key (k) or a close request (c), and the ticks of a step the
// window cut short (t).
void Writer::step(std::int64_t number, const FrameInput& input, const Model& model) {
    std::string line;
    if (input.pointer != last.pointer) {
        line += " p " + std::to_string(input.pointer.x) + " " + std::to_string(input.pointer.y);
    }
    if (input.leftFirst != last.leftFirst || input.leftLater != last.leftLater) {
        line += std::string(" b ") + (input.leftFirst ? "1" : "0") + " " +
                (input.leftLater ? "1" : "0");
    }
    if (input.escape != last.escape) {
        line += std::string(" x ") + (input.escape ? "1" : "0");
    }
    if (input.focus != last.focus) {
        line += std::string(" f ") + (input.focus ? "1" : "0");
    }
    if (input.event == FrameInput::Event::key) {
        line += std::string(" k ") + keyNames[static_cast<std::size_t>(input.key)];
    } else if (input.event == FrameInput::Event::closed) {
        line += " c";
    }
    if (input.tickLimit >= 0) {
        line += " t " + std::to_string(input.tickLimit);
    }
    last = input;
    std::string text = line.empty() ? "" : std::to_string(number) + line + "\n";
    const bool checkpoint = number % checksumEvery == 0;
    if (checkpoint) {
        text += "h " + std::to_string(number) + " " + hex(model.checksum()) + "\n";
    }
    if (!text.empty()) {
        write(text, checkpoint);
    }
}

// The text a line at a time, each a "|" and the line, escaped; "+" lines
// carry on one longer than a recording's line may be.
void Writer::script(std::int64_t number, const Script& loaded) {
    scriptBytes += loaded.text.size();
    if (scriptBytes > mostScriptBytes && !failed) {
        failed = true;
        tell("recording stopped: " + path + " would keep more than 32 MiB of scripts");
        return;
    }
    const std::vector<std::string> lines = textLines(loaded.text);
    std::string block = "script " + std::to_string(number) + " " + std::to_string(lines.size()) +
                        " " + escaped(loaded.name) + "\n";
    for (const std::string& line : lines) {
        block += line + "\n";
    }
    write(block, true);
}

void Writer::finish(std::int64_t steps, const Model& model) {
    write("end " + std::to_string(steps) + " " + hex(model.checksum()) + "\n", true);
}

std::optional<std::string> verify(const Recording& recording, std::int64_t step,
                                  const Model& model) {
    const auto expected = recording.checksums.find(step);
    if (expected == recording.checksums.end() || expected->second == model.checksum()) {
        return std::nullopt;
    }
    return "the replay diverged at frame step " + std::to_string(step);
}

}  // namespace recording
