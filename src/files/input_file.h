#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace files {

// Opens a file the user handed the program for reading: a regular file
// only, since a device or a pipe may never end (/dev/zero) and a directory
// holds no lines; the open does not wait for a pipe's writer. Null, and
// "PATH: reason" in `error` (`what` says what it should have been, "a
// recording"), when it cannot.
std::FILE* openRegularFile(const std::string& path, const char* what, std::string& error);

// An open file, closed when it goes.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace files
