#pragma once

#include <string>

#include "model/model.h"

namespace files {

// Reads the passenger list and the day's profile named (an empty path is
// none) into `options`, whose traffic they replace. False, having said
// "FILE:LINE: reason" on stderr, for a bad file.
bool readTrafficFiles(const std::string& arrivalsPath, const std::string& profilePath,
                      Options& options);

}  // namespace files
