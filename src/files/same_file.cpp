#include "files/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "files/output_file.h"

namespace files {

namespace {

// Whether two outputs would be one file: the same regular file when both
// are there (a device such as /dev/null takes any number of writers, and so
// does the program's own stdout, whatever it goes to), or else the same place
// once links, dots and the working directory are resolved.
bool oneFile(const std::string& a, const std::string& b) {
    struct stat first = {};
    struct stat second = {};
    if (stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0) {
        return S_ISREG(first.st_mode) && first.st_dev == second.st_dev &&
               first.st_ino == second.st_ino && !isOwnStream(a);
    }
    std::error_code error;
    const std::filesystem::path placeOfA = std::filesystem::weakly_canonical(a, error);
    if (error) {
        return false;
    }
    const std::filesystem::path placeOfB = std::filesystem::weakly_canonical(b, error);
    return !error && placeOfA == placeOfB;
}

}  // namespace

std::string sameFile(const std::vector<NamedPath>& inputs, const std::vector<NamedPath>& outputs) {
    for (const auto& [inputOption, inputPath] : inputs) {
        struct stat in = {};
        if (inputPath.empty() || stat(inputPath.c_str(), &in) != 0 || !S_ISREG(in.st_mode)) {
            continue;  // only a regular file is read, and one that is not there is not read
        }
        for (const auto& [outputOption, outputPath] : outputs) {
            struct stat out = {};
            if (!outputPath.empty() && stat(outputPath.c_str(), &out) == 0 &&
                out.st_dev == in.st_dev && out.st_ino == in.st_ino) {
                std::string said = outputOption;
                said += " " + outputPath + " is the file ";
                said += inputOption;
                said += " reads; writing it would destroy it";
                return said;
            }
        }
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            const auto& [firstOption, firstPath] = outputs[i];
            const auto& [secondOption, secondPath] = outputs[j];
            if (!firstPath.empty() && !secondPath.empty() && oneFile(firstPath, secondPath)) {
                std::string said = secondOption;
                said += " " + secondPath + " is the file ";
                said += firstOption;
                said += " writes; one would overwrite the other";
                return said;
            }
        }
    }
    return "";
}

}  // namespace files
