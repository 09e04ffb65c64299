#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A small writer of JSON, for documents made a line at a time: a trace's
// calls, a challenge's result. Texts may be a script's own, so every byte
// that is not printable ASCII is written as an escape, and the line stays
// one line of valid JSON whatever they hold.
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
        for (const char c : value) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (byte < 0x20 || byte > 0x7e) {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04x", byte);
                out += code;
            } else {
                out += c;
            }
        }
        out += '"';
    }
    std::string out;
    bool first = true;
};
