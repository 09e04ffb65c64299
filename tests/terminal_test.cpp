// What reaches the terminal from a file or a script: every control
// character escaped, UTF-8 kept, anything else shown as its bytes. And what
// reaches a line of JSON: every character past ASCII escaped, so that a
// reader gets the same text back, and a byte that is not UTF-8 replaced.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "base/csv.h"
#include "base/json_writer.h"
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
        {"\xe0\x80\xaf long", "\\xe0\\x80\\xaf long"},           // a 3-byte overlong '/'
        {"\xe0\x9f\xbf long", "\\xe0\\x9f\\xbf long"},           // U+07FF, which two bytes hold
        {"\xf0\x8f\xbf\xbf long", "\\xf0\\x8f\\xbf\\xbf long"},  // U+FFFF, which three bytes hold
        {"\xed\xa0\x80 half", "\\xed\\xa0\\x80 half"},           // a surrogate, which UTF-8 has not
        {"\xf4\x90\x80\x80 past", "\\xf4\\x90\\x80\\x80 past"},  // beyond U+10FFFF
        {"\xed\xbf\xbf half", "\\xed\\xbf\\xbf half"},           // the last surrogate
        // Each length's first and last character, and those beside the surrogates.
        {"\xc2\xa0 \xdf\xbf", "\xc2\xa0 \xdf\xbf"},  // U+00A0, the first past C1, and U+07FF
        {"\xe0\xa0\x80 \xef\xbf\xbf", "\xe0\xa0\x80 \xef\xbf\xbf"},  // U+0800, U+FFFF
        {"\xf0\x90\x80\x80 \xf4\x8f\xbf\xbf", "\xf0\x90\x80\x80 \xf4\x8f\xbf\xbf"},
        {"\xed\x9f\xbf \xee\x80\x80", "\xed\x9f\xbf \xee\x80\x80"},  // U+D7FF, U+E000
        {"\xc2\x80", "\\xc2\\x80"},                                  // U+0080, the first of C1
    };
    for (const auto& c : cases) {
        EXPECT_EQ(printable(c.text), c.shown) << c.shown;
    }
}

TEST(JsonWriter, TextsReadBackAsWrittenAndOnlyNonUtf8IsReplaced) {
    using namespace std::string_literals;
    const std::string replaced = "\xef\xbf\xbd";  // U+FFFD
    const struct {
        std::string text;
        const char* written;
        std::string readBack;
    } cases[] = {
        {"plain \"quoted\" \\", R"("plain \"quoted\" \\")", "plain \"quoted\" \\"},
        {"line\nnul\0del\x7f"s, R"("line\u000anul\u0000del\u007f")", "line\nnul\0del\x7f"s},
        {"zażółć", R"("za\u017c\u00f3\u0142\u0107")", "zażółć"},
        {"漢字", R"("\u6f22\u5b57")", "漢字"},
        {"lift 🛗", R"("lift \ud83d\uded7")", "lift 🛗"},  // beyond the first 65536
        {"\xff.csv", R"("\ufffd.csv")", replaced + ".csv"},
        {"cut \xc5", R"("cut \ufffd")", "cut " + replaced},
        {"\xc0\xaf", R"("\ufffd\ufffd")", replaced + replaced},                       // overlong
        {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")", replaced + replaced + replaced},  // surrogate
        // Each length's first and last character, and those beside the surrogates.
        {"\xc2\x80\xdf\xbf", R"("\u0080\u07ff")", "\xc2\x80\xdf\xbf"},
        {"\xe0\xa0\x80\xef\xbf\xbf", R"("\u0800\uffff")", "\xe0\xa0\x80\xef\xbf\xbf"},
        {"\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", R"("\ud800\udc00\udbff\udfff")",
         "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
        {"\xed\x9f\xbf\xee\x80\x80", R"("\ud7ff\ue000")", "\xed\x9f\xbf\xee\x80\x80"},
    };
    for (const auto& c : cases) {
        const std::string line = Json().string(c.text).take();
        EXPECT_EQ(line, c.written);
        EXPECT_EQ(nlohmann::json::parse(line).get<std::string>(), c.readBack) << c.written;
    }
}

// A field of CSV stays one field whatever a name holds.
TEST(CsvField, OnlyWhatWouldSplitAFieldIsQuoted) {
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"nearest.lua", "nearest.lua"},   {"zażółć 1.lua", "zażółć 1.lua"},
        {"a,b.lua", "\"a,b.lua\""},       {"say \"hi\".lua", "\"say \"\"hi\"\".lua\""},
        {"two\nlines", "\"two\nlines\""}, {"cr\rhere", "\"cr\rhere\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(csvField(c.text), c.written) << c.text;
    }
}

}  // namespace
