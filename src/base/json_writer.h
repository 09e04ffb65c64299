#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/utf8.h"

// A small writer of JSON, for documents made a line at a time: a trace's
// calls, a challenge's result. Texts may be a script's own, so every
// character that is not printable ASCII is written as an escape, and a byte
// that is not UTF-8 as U+FFFD: the line stays one line of valid JSON
// whatever they hold, and a reader gets the text back.
class Json {
  public:
    Json& open(char bracket) {
        comma();
        out += bracket;
        first = true;
        return *this;
    }
    Json& close(char bracket) {
        out += bracket;
        first = false;
        return *this;
    }
    Json& key(const char* name) {
        comma();
        text(name);
        out += ':';
        first = true;  // the value follows without a comma
        return *this;
    }
    Json& number(double value) {
        comma();
        if (!std::isfinite(value)) {
            out += "null";
        } else {
            char digits[32];
            std::snprintf(digits, sizeof digits, "%.10g", value);
            out += digits;
        }
        return *this;
    }
    Json& integer(std::int64_t value) {
        comma();
        out += std::to_string(value);
        return *this;
    }
    Json& null() {
        comma();
        out += "null";
        return *this;
    }
    Json& boolean(bool value) {
        comma();
        out += value ? "true" : "false";
        return *this;
    }
    Json& string(const std::string& value) {
        comma();
        text(value);
        return *this;
    }
    Json& integers(const std::vector<int>& values) {
        open('[');
        for (const int v : values) {
            integer(v);
        }
        return close(']');
    }
    std::string take() { return std::move(out); }

  private:
    void comma() {
        if (!first) {
            out += ',';
        }
        first = false;
    }
    void text(const std::string& value) {
        out += '"';
        for (std::size_t i = 0; i < value.size();) {
            const auto byte = static_cast<unsigned char>(value[i]);
            if (byte == '"' || byte == '\\') {
                out += '\\';
                out += value[i++];
            } else if (byte >= 0x20 && byte < 0x7f) {
                out += value[i++];
            } else if (const Utf8Character c = utf8At(value, i); c.length > 0) {
                escape(c.code);
                i += c.length;
            } else {
                escape(0xFFFD);  // a byte that is no character: the replacement one
                ++i;
            }
        }
        out += '"';
    }
    // A character as \uXXXX, one beyond the first 65536 as its two surrogates.
    void escape(char32_t code) {
        if (code >= 0x10000) {
            code -= 0x10000;
            escape(0xD800 + (code >> 10));
            escape(0xDC00 + (code & 0x3FF));
            return;
        }
        char units[8];
        std::snprintf(units, sizeof units, "\\u%04x", static_cast<unsigned>(code));
        out += units;
    }
    std::string out;
    bool first = true;
};
