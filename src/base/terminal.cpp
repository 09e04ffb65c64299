/*
 * Turns text into lines fit for a terminal and sends each to stderr or to a listening ToldLines.
 * Both tell and tellAsIs pass their text through printable, then hand it to write, which picks the
 * destination under toldGuard. The stream for reports is kept apart from this path.
 */
#include "base/terminal.h"

#include <cstdio>
#include <mutex>

#include "base/utf8.h"

namespace {

// The high four bits give the first digit and the low four the second: 0x1B becomes \x1b.
void escape(std::string& out, unsigned char byte) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

// The length of the UTF-8 character that starts at `at`, or 0 for none and
// for a C1 control, U+0080 to U+009F, which some terminals obey.
std::size_t sequence(std::string_view text, std::size_t at) {
    const Utf8Character c = utf8At(text, at);
    return c.code >= 0x80 && c.code < 0xA0 ? 0 : c.length;
}

std::FILE* reports = stdout;

std::mutex toldGuard;
std::vector<std::string>* toldTo = nullptr;  // a host's, while it listens

void write(std::string line) {
    {
        // Held through the push, so the listener cannot be destroyed between the null check and
        // the append.
        const std::lock_guard<std::mutex> lock(toldGuard);
        if (toldTo != nullptr) {
            toldTo->push_back(std::move(line));
            return;
        }
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);  // whole, in one write
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte >= 0x20 && byte < 0x7F) || byte == '\t') {  // a tab moves along the line only
            out += text[i];
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            // Length 0 falls through to escape, one byte at a time: U+0085, bytes C2 85, comes out
            // as \xc2\x85.
            out += "\\r";
        } else if (const std::size_t length = byte >= 0x80 ? sequence(text, i) : 0) {
            out.append(text.substr(i, length));
            // The loop's own ++i steps over the character's last byte.
            i += length - 1;
        } else {
            escape(out, byte);
        }
    }
    return out;
}

void tell(std::string_view line) {
    write("elevator: " + printable(line));
}

ExitStatus endWith(ExitStatus status, std::string_view line) {
    tell(line);
    return status;
}

void tellAsIs(std::string_view line) {
    write(printable(line));
}

std::FILE* reportStream() {
    return reports;
}

void setReportStream(std::FILE* stream) {
    reports = stream;
}

ToldLines::ToldLines() {
    const std::lock_guard<std::mutex> lock(toldGuard);
    toldTo = &lines;
}

ToldLines::~ToldLines() {
    const std::lock_guard<std::mutex> lock(toldGuard);
    toldTo = nullptr;
}

std::vector<std::string> ToldLines::take() {
    const std::lock_guard<std::mutex> lock(toldGuard);
    std::vector<std::string> taken;
    // Swapping under the lock empties the list, so a line is handed over once.
    taken.swap(lines);
    return taken;
}
