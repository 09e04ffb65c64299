/*
 * Builds the report's JSON from figures already measured and returns it as text, with no output of
 * its own. A head says what was run, helpers add the figures of runs or the rows of a table, and
 * the finished tree is written out once at the end. The tree is an ordered_json, so keys come out
 * in the order they are assigned and moving an assignment moves its key. A figure that is NaN
 * becomes null on the way, and the figures' keys come from the descriptions that the text and CSV
 * reports use too.
 */
#include "report/json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>

#include "base/ticks.h"
#include "report/table.h"

namespace report {

namespace {

using Json = nlohmann::ordered_json;

// This binds at program start, perhaps before the array in the other source file has been filled.
// Binding takes just the address, so that is fine, but the entries must not be read until main
// runs.
const std::array<FigureDescription, figureCount>& figures = figureDescriptions();

// A figure in JSON: null when the run lacks it, a whole number for a count
// of one run.
Json jsonValue(double value, bool whole) {
    // NaN has to be caught before the cast below: converting it to an integer is undefined
    // behaviour.
    if (!known(value)) {
        return nullptr;
    }
    // With `whole`, 12.0 is written as 12; without it nlohmann writes 12.0.
    if (whole) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

// Settings that were not used leave their key out rather than writing null, so a reader must test
// for the key. "operator" is a boolean here, while the league's document puts a name under the
// same key.
Json headOf(const Setup& setup) {
    Json doc;
    doc["traffic"] = setup.traffic;
    if (!setup.profile.empty()) {
        doc["profile_file"] = setup.profile;
    }
    if (!setup.arrivals.empty()) {
        doc["arrivals_file"] = setup.arrivals;  // the same passengers in every run
    }
    doc["rate_per_5min"] = setup.rate;
    doc["seed"] = setup.seed;
    doc["runs"] = setup.runs;
    doc["operator"] = setup.operatorOn;
    if (setup.operatorOn && !setup.script.empty()) {
        doc["operator_script"] = setup.script;
    }
    doc["warmup_s"] = secondsOf(setup.warmupTicks);
    doc["duration_s"] = secondsOf(setup.durationTicks);
    return doc;
}

// `figures` and `run` are walked by the same index, so the figures appear in the order of the
// descriptions.
Json runOf(std::uint64_t seed, const RunFigures& run) {
    Json one;
    one["seed"] = seed;
    for (std::size_t i = 0; i < figureCount; ++i) {
        one[figures[i].key] = jsonValue(run[i], figures[i].count);
    }
    return one;
}

// Adds "per_run" and "summary" to `doc`, which is either the whole document or one period's
// object; both thus have the same shape. Run r is labelled with seed setup.seed + r, so `runs`
// must be in seed order: a first seed of 7 gives 7, 8, 9.
void figuresInto(Json& doc, const Setup& setup, const std::vector<RunFigures>& runs) {
    Json perRun = Json::array();
    for (std::size_t r = 0; r < runs.size(); ++r) {
        perRun.push_back(runOf(setup.seed + r, runs[r]));
    }
    doc["per_run"] = perRun;
    const auto spread = summarise(runs);
    Json summary;
    for (std::size_t i = 0; i < figureCount; ++i) {
        const Spread& s = spread[i];
        // Means and bounds stay fractions even for counts, since 3 and 4 passengers average 3.5;
        // min and max are values of single runs and stay whole. nlohmann makes an object of a list
        // of pairs that start with a string, and leaves the two bounds of "ci95" an array.
        summary[figures[i].key] = {{"mean", jsonValue(s.mean, false)},
                                   {"ci95", {jsonValue(s.low, false), jsonValue(s.high, false)}},
                                   {"min", jsonValue(s.min, figures[i].count)},
                                   {"max", jsonValue(s.max, figures[i].count)},
                                   {"runs", s.runs}};
    }
    doc["summary"] = summary;
}

// A rate of 0 in the capacity answer stands for no rate and is written as null. The target's key
// depends on the criterion, so p95 gives "target_wait_p95_s".
Json jsonDocument(const Setup& setup, const std::vector<RunFigures>& runs) {
    Json doc = headOf(setup);
    if (setup.capacity) {
        const CapacityAnswer& c = *setup.capacity;
        doc["capacity"] = {{"rate_per_5min", c.rate > 0 ? Json(c.rate) : nullptr},
                           {describe(c.criterion).targetKey, c.targetSeconds},
                           {"max_refused_pct", c.maxRefusedPercent},
                           {"limited_by", c.limitedBy},
                           {"next_rate_per_5min", c.nextRate > 0 ? Json(c.nextRate) : nullptr},
                           {"answer", c.sentence}};
    }
    figuresInto(doc, setup, runs);
    const std::string warning = deliveryWarning(runs);
    if (!warning.empty()) {
        doc["warning"] = warning;  // as before, beside the list of them all
    }
    doc["warnings"] = warnings(setup, runs);
    return doc;
}

// A period's head in JSON.
Json periodJson(std::size_t index, const PeriodHead& head) {
    // The index counts from 0, the period's number in the document from 1.
    Json one;
    one["period"] = index + 1;
    one["from"] = head.start;
    one["counted_from_s"] = secondsOf(head.fromTicks);
    one["counted_to_s"] = secondsOf(head.toTicks);
    one["traffic"] = head.traffic;
    one["rate_per_5min"] = head.rate;
    return one;
}

Json orNull(double value) {
    return known(value) ? Json(value) : Json(nullptr);
}

// A row of a table: each column under its keys, from column `from` on.
Json rowJson(const Table& table, const std::vector<Cell>& row, std::size_t from) {
    // The row needs a cell for each column, in the same order. A text cell gives its key where it
    // has one, so a figure appears as "wait_mean_s" and not as its printed label. A paired column
    // spreads over three keys: the value, then its low and high bounds.
    Json one = Json::object();
    for (std::size_t c = from; c < table.columns.size(); ++c) {
        const Column& column = table.columns[c];
        const Cell& cell = row[c];
        const std::vector<std::string> keys = keysOf(column);
        switch (column.kind) {
            case Column::Kind::text:
                one[keys[0]] = cell.key.empty() ? cell.text : cell.key;
                break;
            case Column::Kind::number:
                one[keys[0]] = jsonValue(cell.value, column.whole);
                break;
            case Column::Kind::paired:
                one[keys[0]] = orNull(cell.value);
                one[keys[1]] = orNull(cell.low);
                one[keys[2]] = orNull(cell.high);
                break;
        }
    }
    return one;
}

// A table's rows in order, each an object of its columns.
Json rowsJson(const Table& table) {
    Json all = Json::array();
    std::transform(table.rows.begin(), table.rows.end(), std::back_inserter(all),
                   [&](const std::vector<Cell>& row) { return rowJson(table, row, 0); });
    return all;
}

// A table's rows as one object, each under its first column's key.
Json keyedJson(const Table& table) {
    // Rows that share a first cell would overwrite one another, the last one staying. Tables
    // passed here must therefore start with the figure and not with a period column.
    Json all = Json::object();
    for (const std::vector<Cell>& row : table.rows) {
        all[row[0].key.empty() ? row[0].text : row[0].key] = rowJson(table, row, 1);
    }
    return all;
}

// No runs are passed in, so the warnings are just those that follow from the setup.
Json comparisonDocument(const Setup& setup, const std::string& secondName, const Table& paired) {
    Json doc = headOf(setup);
    doc["compared_with"] = secondName;
    doc["comparison"] = keyedJson(paired);
    doc["warnings"] = inputWarnings(setup);
    return doc;
}

// The document, indented by two. A name of the user's files need not be
// UTF-8, which JSON must be: a byte that is not is written as U+FFFD.
std::string written(const Json& doc) {
    return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace

// dump() without an indent keeps the object on one line and adds no line end.
std::string jsonRun(std::uint32_t seed, const RunFigures& run) {
    return runOf(seed, run).dump();
}

std::string jsonReport(const Setup& setup, const std::vector<RunFigures>& runs) {
    return written(jsonDocument(setup, runs));
}

std::string jsonByPeriod(const Setup& setup, const std::vector<RunFigures>& runs,
                         const std::vector<PeriodHead>& heads,
                         const std::vector<std::vector<RunFigures>>& periods) {
    // heads[p] describes periods[p], so `heads` must be at least as long as `periods`.
    Json doc = jsonDocument(setup, runs);
    Json all = Json::array();
    for (std::size_t p = 0; p < periods.size(); ++p) {
        Json one = periodJson(p, heads[p]);
        figuresInto(one, setup, periods[p]);
        all.push_back(one);
    }
    doc["periods"] = all;
    return written(doc);
}

std::string jsonComparison(const Setup& setup, const std::string& secondName, const Table& paired) {
    return written(comparisonDocument(setup, secondName, paired));
}

std::string jsonComparisonByPeriod(const Setup& setup, const std::string& secondName,
                                   const Table& paired, const std::vector<PeriodHead>& heads,
                                   const std::vector<Table>& periods) {
    Json doc = comparisonDocument(setup, secondName, paired);
    Json all = Json::array();
    for (std::size_t p = 0; p < heads.size(); ++p) {
        Json one = periodJson(p, heads[p]);
        one["comparison"] = keyedJson(periods[p]);
        all.push_back(one);
    }
    doc["periods"] = all;
    return written(doc);
}

std::string jsonSweep(const Setup& setup, const std::vector<SweepRow>& rows) {
    // The head's single rate is taken out because each row of the sweep carries its own.
    Json doc = headOf(setup);
    doc.erase("rate_per_5min");
    Json all = Json::array();
    for (const SweepRow& row : rows) {
        Json one;
        one["rate_per_5min"] = row.rate;
        for (Figure f : sweptFigures()) {
            const Spread& s = row.spread[f];
            one[figures[f].key] = {{"mean", jsonValue(s.mean, false)},
                                   {"ci95", {jsonValue(s.low, false), jsonValue(s.high, false)}}};
        }
        all.push_back(one);
    }
    doc["sweep"] = all;
    return written(doc);
}

std::string jsonLeague(const Setup& setup, const LeagueHead& head, const Table& rows) {
    // headOf does not fit here: the operator is a name and the traffic a list of patterns with
    // their rates. The first name is the operator measured against the rest, so `names` must not
    // be empty.
    Json doc;
    doc["operator"] = head.names.front();
    doc["others"] = Json(std::vector<std::string>(head.names.begin() + 1, head.names.end()));
    doc["operator_script"] = setup.script;
    doc["compared_with"] = head.compared;
    if (!head.leftOut.empty()) {
        doc["left_out"] = head.leftOut;
    }
    doc["traffic"] = head.patterns;
    doc["rate_per_5min"] = head.rates;
    doc["seed"] = setup.seed;
    doc["runs"] = setup.runs;
    doc["warmup_s"] = secondsOf(setup.warmupTicks);
    doc["duration_s"] = secondsOf(setup.durationTicks);
    doc["all_row"] = "for each seed, each operator's mean over the patterns, paired seed by seed";
    // A list and not an object by figure, since each figure has a row for each pattern.
    doc["rows"] = rowsJson(rows);
    return written(doc);
}

}  // namespace report
