#pragma once

#include <array>
#include <string>
#include <vector>

#include "report/report.h"

// The report's documents in JSON, apart from the rest so that a change of a
// figure or of the table does not compile nlohmann-json's templates again.
// Each is the whole document, ending with a line end.
namespace report {

std::string jsonReport(const Setup& setup, const std::vector<RunFigures>& runs);
std::string jsonByPeriod(const Setup& setup, const std::vector<RunFigures>& runs,
                         const std::vector<PeriodHead>& heads,
                         const std::vector<std::vector<RunFigures>>& periods);
std::string jsonComparison(const Setup& setup, const std::string& secondName,
                           const std::array<Paired, figureCount>& paired);
std::string jsonComparisonByPeriod(const Setup& setup, const std::string& secondName,
                                   const std::array<Paired, figureCount>& paired,
                                   const std::vector<PeriodHead>& heads,
                                   const std::vector<std::array<Paired, figureCount>>& periods);
std::string jsonSweep(const Setup& setup, const std::vector<SweepRow>& rows);

}  // namespace report
