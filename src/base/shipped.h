#pragma once

#include <filesystem>
#include <string>

// Where the program's own data is (its font and images, its challenges, its
// operator scripts): the first of the places it may be that `holds` it,
// beside the program (a build) or where it is installed, as a directory
// ending in a slash; "" when neither does. Never the working directory,
// which is the user's: a folder of theirs named like one of the program's
// is not the program's.
std::string shippedPlace(bool (*holds)(const std::filesystem::path& directory));

// For a library that is not the program (the Python module): the data is
// that of the program at `program`, as if it were the one running.
void shippedFrom(const std::filesystem::path& program);
