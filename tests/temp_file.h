#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

// The temporary files of the process, removed when it ends.
struct TempFiles {
    std::vector<std::string> paths;
    TempFiles() = default;
    TempFiles(const TempFiles&) = delete;
    TempFiles& operator=(const TempFiles&) = delete;
    ~TempFiles() {
        for (const std::string& path : paths) {
            unlink(path.c_str());
        }
    }
};

// A file of this process's own in the temporary directory: the sanitized and
// the plain build run the same tests at the same time.
inline std::string uniqueTempFile(const std::string& name) {
    static TempFiles made;
    std::string path = testing::TempDir() + name + ".XXXXXX";
    const int fd = mkstemp(path.data());
    EXPECT_GE(fd, 0) << path;
    if (fd >= 0) {
        close(fd);
        made.paths.push_back(path);
    }
    return path;
}
