/*
 * Loads the passenger list and the profile into the options through one template, readInto(),
 * which tells the user what is wrong with a bad file.
 */
#include "files/traffic_files.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "base/terminal.h"
#include "files/passenger_files.h"
#include "files/profile_file.h"

namespace files {

namespace {

// The file read into `into`; false, having said why, for a bad one.
template <class Item, class Read>
bool readInto(const std::string& path, Read read, std::shared_ptr<const std::vector<Item>>& into) {
    std::string error;
    std::optional<std::vector<Item>> items = read(path, error);
    if (!items) {
        tell(error);  // FILE:LINE: reason
        return false;
    }
    // Set only after a good read, so a bad file leaves `into` as it was.
    into = std::make_shared<const std::vector<Item>>(std::move(*items));
    return true;
}

}  // namespace

bool readTrafficFiles(const std::string& arrivalsPath, const std::string& profilePath,
                      Options& options) {
    if (arrivalsPath.empty() && profilePath.empty()) {
        return true;
    }
    // Turned off before reading, so it stays off even if a file proves bad. A bad passenger list
    // leaves the profile unread.
    options.traffic = Traffic::Level::off;
    return (arrivalsPath.empty() || readInto(arrivalsPath, readArrivals, options.arrivals)) &&
           (profilePath.empty() || readInto(profilePath, readProfile, options.profile));
}

}  // namespace files
