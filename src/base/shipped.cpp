/*
 * Finds the directory holding the program's data by trying places relative to the executable's
 * path, which Linux's /proc supplies unless shippedFrom set one beforehand.
 */
#include "base/shipped.h"

#include <algorithm>
#include <iterator>
#include <system_error>

#ifndef ELEVATOR_DATADIR_FROM_PROGRAM
#define ELEVATOR_DATADIR_FROM_PROGRAM "../../share/elevator"
#endif

namespace fs = std::filesystem;

namespace {

fs::path& hostsProgram() {
    static fs::path program;
    return program;
}

}  // namespace

void shippedFrom(const fs::path& program) {
    hostsProgram() = program;
}

std::string shippedPlace(bool (*holds)(const fs::path& directory)) {
    std::error_code failed;
    const fs::path program =
        hostsProgram().empty() ? fs::read_symlink("/proc/self/exe", failed) : hostsProgram();
    if (failed) {
        return "";
    }
    // Order is priority. With the default suffix, /usr/lib/elevator/run tries /usr/lib/elevator,
    // then /usr/share/elevator once the ".." parts are normalised.
    const fs::path places[] = {program.parent_path(),
                               program.parent_path() / ELEVATOR_DATADIR_FROM_PROGRAM};
    const auto* const found = std::find_if(std::begin(places), std::end(places), holds);
    return found == std::end(places) ? "" : found->lexically_normal().string() + "/";
}
