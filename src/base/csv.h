#pragma once

#include <string>

// A field of a row of CSV, as RFC 4180 writes it: quoted, with its quotes
// doubled, when it holds a comma, a quote or a line end, so that a name of
// the user's own (a script's file, a challenge's) stays one field.
inline std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char ch : text) {
        quoted += ch;
        if (ch == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}
