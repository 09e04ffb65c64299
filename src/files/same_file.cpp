#include "files/same_file.h"

#include <sys/stat.h>

namespace files {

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
    return "";
}

}  // namespace files
