/*
 * Probes the disk for the place that holds the view's font and images, and, from such a place, for
 * the window's icon.
 */
#include "view/assets.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/shipped.h"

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
    return holdsAssets(".") ? "" : shippedPlace(holdsAssets);
}

std::string iconFile(const std::string& assets) {
    const fs::path base = assets.empty() ? fs::path(".") : fs::path(assets);
    for (const char* relative :
         {"packaging/icons/elevator-64.png", "../icons/hicolor/64x64/apps/elevator.png"}) {
        // With an error code, a path that cannot be examined counts as absent instead of throwing.
        std::error_code ignored;
        if (fs::is_regular_file(base / relative, ignored)) {
            // Dots are resolved in the text alone: from data/x/ the second candidate gives
            // data/icons/hicolor/64x64/apps/elevator.png.
            return (base / relative).lexically_normal().string();
        }
    }
    return "";
}
