/*
 * Finds the font, images and icon by testing candidate places in a fixed order and taking the
 * first that fits. Paths that cannot be examined count as absent, since the error codes keep the
 * file system calls from throwing.
 */
#include "view/assets.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#ifndef ELEVATOR_DATADIR_FROM_PROGRAM
#define ELEVATOR_DATADIR_FROM_PROGRAM "../../share/elevator"
#endif

namespace fs = std::filesystem;

namespace {

bool holdsAssets(const fs::path& directory) {
    return std::any_of(assetFiles.begin(), assetFiles.end(), [&](const char* file) {
        std::error_code ignored;
        return fs::is_regular_file(directory / file, ignored);
    });
}

}  // namespace

std::string assetDirectory() {
    if (holdsAssets(".")) {
        return "";
    }
    // The link names the running binary whatever the working directory is.
    std::error_code failed;
    const fs::path program = fs::read_symlink("/proc/self/exe", failed);
    if (failed) {
        return "";
    }
    const fs::path candidates[] = {program.parent_path(),
                                   program.parent_path() / ELEVATOR_DATADIR_FROM_PROGRAM};
    const auto* const found = std::find_if(std::begin(candidates), std::end(candidates),
                                           [](const fs::path& p) { return holdsAssets(p); });
    // Normalised by text alone: with the default relative path, a program in /opt/a/b gives
    // /opt/share/elevator/. Callers can append a file name directly because of the slash.
    return found == std::end(candidates) ? "" : found->lexically_normal().string() + "/";
}

std::string iconFile(const std::string& assets) {
    const fs::path base = assets.empty() ? fs::path(".") : fs::path(assets);
    for (const char* relative :
         {"packaging/icons/elevator-64.png", "../icons/hicolor/64x64/apps/elevator.png"}) {
        std::error_code ignored;
        if (fs::is_regular_file(base / relative, ignored)) {
            return (base / relative).lexically_normal().string();
        }
    }
    return "";
}
