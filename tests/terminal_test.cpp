// What reaches the terminal from a file or a script: every control
// character escaped, UTF-8 kept, anything else shown as its bytes.

#include <gtest/gtest.h>

#include <string>

#include "base/terminal.h"

namespace {

TEST(Terminal, ControlCharactersAreEscapedAndUtf8IsKept) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        const char* shown;
    } cases[] = {
        {"mine.lua:7: returned 9", "mine.lua:7: returned 9"},
        {"a\nb\r\n", "a\\nb\\r\\n"},
        {"\x1b[2Jcleared", "\\x1b[2Jcleared"},
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},  // an OSC sequence
        {"nul \0 and del \x7f"s, "nul \\x00 and del \\x7f"},
        {"tab\tstays", "tab\tstays"},
        {"zażółć 漢字", "zażółć 漢字"},
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},  // a C1 control in UTF-8, which some terminals obey
        {"\xff\x80 broken \xe6\xbc", "\\xff\\x80 broken \\xe6\\xbc"},
        {"\xc0\xaf overlong", "\\xc0\\xaf overlong"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(printable(c.text), c.shown) << c.shown;
    }
}

}  // namespace
