#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "report/report.h"
#include "report/table.h"

// The report's documents in JSON, apart from the rest so that a change of a
// figure or of the table does not compile nlohmann-json's templates again.
// Each is the whole document, ending with a line end.
namespace report {

// One run's figures as the report's per_run holds them, on one line.
std::string jsonRun(std::uint32_t seed, const RunFigures& run);
std::string jsonReport(const Setup& setup, const std::vector<RunFigures>& runs);
std::string jsonByPeriod(const Setup& setup, const std::vector<RunFigures>& runs,
                         const std::vector<PeriodHead>& heads,
                         const std::vector<std::vector<RunFigures>>& periods);
std::string jsonComparison(const Setup& setup, const std::string& secondName, const Table& paired);
std::string jsonComparisonByPeriod(const Setup& setup, const std::string& secondName,
                                   const Table& paired, const std::vector<PeriodHead>& heads,
                                   const std::vector<Table>& periods);
std::string jsonLeague(const Setup& setup, const LeagueHead& head, const Table& rows);
std::string jsonSweep(const Setup& setup, const std::vector<SweepRow>& rows);

}  // namespace report
