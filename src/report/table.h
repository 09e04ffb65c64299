#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/intervals.h"

// A product's figures as one table of typed columns, and its one writer for
// each format: a column is one row of its table, and each writer takes every
// kind of column, so that no format can drop a figure or fall back to
// another's.
namespace report {

struct Column {
    enum class Kind : std::uint8_t {
        text,    // a name: shown as it is, in CSV and JSON as its key when it has one
        number,  // a figure, none where a row lacks it
        paired,  // a paired difference with its 95 % interval: "+0.20 ±0.03" in the table;
                 // KEY_mean, KEY_ci95_low and KEY_ci95_high in CSV and JSON
    };
    std::string key;   // the CSV header's and JSON's name
    std::string head;  // over the table's column
    Kind kind = Kind::number;
    int decimals = 2;      // in the table
    int fileDecimals = 4;  // in CSV; JSON keeps every digit
    bool inTable = true;   // false: in CSV and JSON only (what the table's heads say)
    bool whole = false;    // a count of one run: a whole number in JSON
};

struct Cell {
    std::string text;  // a text's, as the table shows it
    std::string key;   // a text's in CSV and JSON, where it differs (a figure's key)
    double value = none;
    double low = none;  // a paired difference's interval
    double high = none;
};

struct Table {
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> rows;  // a cell per column
    // The table shows a block for each run of rows with the same text in
    // this column, under that text, and not the column itself; none: one block.
    int blockBy = -1;
};

// `value` with fixed decimals, so that the same figures always print the
// same bytes; `missing` for none.
std::string fixedText(double value, int decimals, const char* missing);

// The three keys of a paired column, or a column's own.
std::vector<std::string> keysOf(const Column& column);

// The table for a terminal: each column as wide as its widest cell or head,
// texts to the left and figures to the right, after a blank line.
std::string tableText(const Table& table);
// A header of the columns' keys and a row per row, every figure with its
// file decimals, none as an empty field.
std::string tableCsv(const Table& table);

// `text` cut at its spaces into lines of at most `width` columns, a UTF-8
// sequence one of them; a longer word is a line of its own.
std::string wrapped(const std::string& text, int width = 100);
// The columns a text takes on a terminal, a UTF-8 sequence one of them.
int columnsOf(const std::string& text);

}  // namespace report
