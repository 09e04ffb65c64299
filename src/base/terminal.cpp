#include "base/terminal.h"

#include <cstdio>

namespace {

void escape(std::string& out, unsigned char byte) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

// The length of the UTF-8 sequence that starts at `at`, or 0 for none.
std::size_t sequence(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4
                               : lead >= 0xE0               ? 3
                               : lead >= 0xC2               ? 2  // up to 0xDF, below the 3s
                                                            : 0;
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // C1 controls, U+0080 to U+009F, which some terminals obey.
    if (lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
        return 0;
    }
    return length;
}

void write(std::string line) {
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
            out += "\\r";
        } else if (const std::size_t length = byte >= 0x80 ? sequence(text, i) : 0) {
            out.append(text.substr(i, length));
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
