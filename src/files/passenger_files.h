#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/arrival.h"
#include "model/observer.h"

class Model;

namespace files {

// The passenger log: one CSV row per passenger, written as it finishes (it
// alighted or was refused) or, for those still waiting or riding, when the
// run ends. Nothing is kept but the file, however long the run.
class PassengerLog final : public PassengerObserver {
  public:
    // The header row, with its line end.
    static const char* header();

    // Writes run `run`'s rows to `sink`, which outlives the log, each after
    // `lead` (the fields before the run's, with their commas), if any.
    PassengerLog(std::FILE* sink, int run, std::string lead = {})
        : sink(sink), run(run), lead(std::move(lead)) {}

    void created(const human& /*passenger*/, std::int64_t /*now*/) override {}
    void refused(const human& passenger, std::int64_t now) override;
    void alighted(const human& passenger, std::int64_t now) override;
    // The rows of those still waiting or riding, in the order they came.
    void close(const Model& model);

  private:
    void row(const human& passenger, bool boarded, std::int64_t alightedAt, bool wasRefused);

    std::FILE* sink;
    int run;
    std::string lead;
};

// The most passengers an arrivals file may hold.
constexpr std::size_t mostArrivals = 2'000'000;

// Reads a passenger list: a CSV file whose header names its columns, at
// least created (seconds from the start of the run), start and destination
// (floors 0-5); others are ignored, but for passenger, which orders the rows
// when it is there, and run, which must name one run. Times are rounded to
// the tick. Nothing, and "FILE:LINE: reason" in `error`, for a bad file.
std::optional<std::vector<Arrival>> readArrivals(const std::string& path, std::string& error);

}  // namespace files
