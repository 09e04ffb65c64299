/*
 * Opens a path without waiting, then checks what was opened and hands it over as a stream that the
 * caller has to close.
 */
#include "files/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace files {

std::FILE* openRegularFile(const std::string& path, const char* what, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat info = {};
    std::string refused;
    // Asked of the descriptor, not the path, so that the file checked is the one read even if the
    // path changes meanwhile.
    if (fstat(fd, &info) != 0) {
        refused = std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        refused = std::string("a directory, not ") + what;
    } else if (!S_ISREG(info.st_mode)) {
        refused = std::string("not a regular file, not ") + what;
    }
    if (!refused.empty()) {
        error = path + ": " + refused;
        close(fd);
        return nullptr;
    }
    // From here the stream owns the descriptor; if none was made, it still has to be closed here.
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        error = path + ": " + std::strerror(errno);
        close(fd);
    }
    return file;
}

}  // namespace files
