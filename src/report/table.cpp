/*
 * Sets out one Table as aligned text or as CSV, and wraps running text to a width. Both forms take
 * their numbers from fixedText, but the text form drops columns not meant for it and marks a
 * missing value with "-", while the CSV form writes each column and leaves a missing value empty.
 * Each row needs a cell for every column, as cells are found by the column's index.
 */
#include "report/table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/csv.h"
#include "base/terminal.h"

namespace report {

std::string fixedText(double value, int decimals, const char* missing) {
    if (!known(value)) {
        return missing;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    // A difference that rounds to nothing is nothing, not "-0.00".
    if (text[0] == '-' && std::strspn(text + 1, "0.") == std::strlen(text + 1)) {
        return text + 1;
    }
    return text;
}

namespace {

using Kind = Column::Kind;

// "+0.20 ±0.03": the difference, signed where it does not round to
// nothing, and half its interval.
std::string pairedText(const Cell& cell, int decimals) {
    if (!known(cell.value)) {
        return "-";
    }
    const std::string difference = fixedText(cell.value, decimals, "-");
    // A plus goes only before a figure that still shows a nonzero digit: 0.2 becomes "+0.20",
    // 0.004 stays "0.00". A negative one brings its own minus.
    const bool above = cell.value > 0 && difference.find_first_not_of("0.") != std::string::npos;
    const std::string half = known(cell.low) && known(cell.high)
                                 ? " \u00b1" + fixedText((cell.high - cell.low) / 2, decimals, "-")
                                 : "";
    return (above ? "+" : "") + difference + half;
}

std::string shown(const Column& column, const Cell& cell) {
    switch (column.kind) {
        case Kind::text:
            return printable(cell.text);
        case Kind::number:
            return fixedText(cell.value, column.decimals, "-");
        case Kind::paired:
            return pairedText(cell, column.decimals);
    }
    return "";
}

std::string padded(const std::string& text, int width, bool left) {
    // The max keeps a text wider than its column from giving a negative count, which would turn
    // into a huge size.
    const std::string fill(static_cast<std::size_t>(std::max(0, width - columnsOf(text))), ' ');
    return left ? text + fill : fill + text;
}

}  // namespace

// Counts the bytes that do not continue a UTF-8 character, so ± with its bytes c2 b1 is one
// column, not two.
int columnsOf(const std::string& text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char ch) {
        return (static_cast<unsigned char>(ch) & 0xc0) != 0x80;
    }));
}

// The order must match the three values tableCsv writes for a paired cell.
std::vector<std::string> keysOf(const Column& column) {
    if (column.kind == Kind::paired) {
        return {column.key + "_mean", column.key + "_ci95_low", column.key + "_ci95_high"};
    }
    return {column.key};
}

std::string tableText(const Table& table) {
    // A negative blockBy wraps to a huge index here, so this is used only after a test of blockBy.
    const auto block = static_cast<std::size_t>(table.blockBy);
    const auto inTable = [&](std::size_t c) {
        return table.columns[c].inTable && (table.blockBy < 0 || c != block);
    };
    // Measured over the rows of all blocks, through the same shown that prints them, so that the
    // columns line up from block to block.
    std::vector<int> widths(table.columns.size(), 0);
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        widths[c] = columnsOf(printable(table.columns[c].head));
        for (const std::vector<Cell>& row : table.rows) {
            widths[c] = std::max(widths[c], columnsOf(shown(table.columns[c], row[c])));
        }
    }
    const auto line = [&](const auto& textOf) {
        std::string out;
        bool first = true;
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            if (inTable(c)) {
                out += (first ? "" : " ") +
                       padded(textOf(c), widths[c], table.columns[c].kind == Kind::text);
                first = false;
            }
        }
        out.erase(out.find_last_not_of(' ') + 1);
        return out + "\n";
    };
    const std::string heads = line([&](std::size_t c) { return printable(table.columns[c].head); });
    std::string out;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const std::vector<Cell>& row = table.rows[r];
        // A block starts where the text differs from the row above, so the rows of one block must
        // stand together; a text that returns later opens another block with its own heads.
        if (r == 0 || (table.blockBy >= 0 && row[block].text != table.rows[r - 1][block].text)) {
            out += "\n";
            if (table.blockBy >= 0) {
                out += printable(row[block].text) + "\n";
            }
            out += heads;
        }
        out += line([&](std::size_t c) { return shown(table.columns[c], row[c]); });
    }
    return out;
}

std::string tableCsv(const Table& table) {
    std::string out;
    for (const Column& column : table.columns) {
        for (const std::string& key : keysOf(column)) {
            out += (out.empty() ? "" : ",") + csvField(key);
        }
    }
    out += "\n";
    for (const std::vector<Cell>& row : table.rows) {
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const Column& column = table.columns[c];
            const Cell& cell = row[c];
            const std::string comma = c == 0 ? "" : ",";
            switch (column.kind) {
                case Kind::text:
                    out += comma + csvField(cell.key.empty() ? cell.text : cell.key);
                    break;
                case Kind::number:
                    out += comma + fixedText(cell.value, column.fileDecimals, "");
                    break;
                case Kind::paired:
                    out += comma + fixedText(cell.value, column.fileDecimals, "") + "," +
                           fixedText(cell.low, column.fileDecimals, "") + "," +
                           fixedText(cell.high, column.fileDecimals, "");
                    break;
            }
        }
        out += "\n";
    }
    return out;
}

// Fills each line while the next word fits: "one two three" at width 10 breaks before "three", as
// 7 + 1 + 5 is 13. A word longer than the width is not cut, and an empty text gives one empty
// line.
std::string wrapped(const std::string& text, int width) {
    std::string out;
    std::string line;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t space = std::min(text.find(' ', from), text.size());
        const std::string word = text.substr(from, space - from);
        if (!line.empty() && columnsOf(line) + 1 + columnsOf(word) > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        from = space + 1;
    }
    return out + line + "\n";
}

}  // namespace report
