#include "files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace files {

namespace {

// The temporary files in use, where a signal handler can reach them: fixed
// storage, and a flag that says a slot's path is whole.
struct Temporary {
    std::atomic<bool> used{false};
    std::atomic<bool> ready{false};
    char path[PATH_MAX] = {};
};
Temporary temporaries[16];

void keep(const std::string& path) {
    if (path.size() >= PATH_MAX) {
        return;
    }
    for (Temporary& slot : temporaries) {
        bool expected = false;
        if (slot.used.compare_exchange_strong(expected, true)) {
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            slot.ready = true;
            return;
        }
    }
}

void forget(const std::string& path) {
    Temporary* const end = std::end(temporaries);
    Temporary* const slot = std::find_if(std::begin(temporaries), end, [&](const Temporary& t) {
        return t.ready && path == t.path;
    });
    if (slot != end) {
        slot->ready = false;
        slot->used = false;
    }
}

// The program's own stdout or stderr, when `info` is the file either goes
// to (/dev/stdout, /dev/fd/2, the file the shell redirected it to): -1 if
// neither.
int standardStreamOf(const struct stat& info) {
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat stream = {};
        if (fstat(fd, &stream) == 0 && stream.st_dev == info.st_dev &&
            stream.st_ino == info.st_ino) {
            return fd;
        }
    }
    return -1;
}

// A stream of the file's own onto `fd`, or none.
std::FILE* streamOf(int fd) {
    std::FILE* file = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (fd >= 0 && !file) {
        close(fd);
    }
    return file;
}

// What a file written beside its place is renamed to: a link's target, so
// that the link stays a link, also when the target is not there yet.
std::string placeOf(const std::string& path) {
    std::string place = path;
    for (int links = 0; links < 40; ++links) {
        struct stat link = {};
        if (lstat(place.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            return place;
        }
        std::vector<char> target(PATH_MAX + 1);
        if (realpath(place.c_str(), target.data())) {
            return target.data();
        }
        // A link to a file not there yet: the file it names, from the link's directory.
        const ssize_t length = readlink(place.c_str(), target.data(), PATH_MAX);
        if (length <= 0) {
            return place;
        }
        const std::string named(target.data(), static_cast<std::size_t>(length));
        const std::size_t slash = place.rfind('/');
        if (named[0] == '/' || slash == std::string::npos) {
            place = named;
        } else {
            place.resize(slash + 1);
            place += named;
        }
    }
    return place;
}

}  // namespace

bool isOwnStream(const std::string& path) {
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 && standardStreamOf(info) >= 0;
}

void OutputFile::removeTemporaryFiles() noexcept {
    for (Temporary& slot : temporaries) {
        if (slot.ready) {
            unlink(slot.path);
        }
    }
}

std::optional<OutputFile> OutputFile::open(const std::string& path, const std::string& head,
                                           std::string& error) {
    struct stat info = {};
    const bool exists = stat(path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        error = path + ": " + std::strerror(EISDIR);
        return std::nullopt;
    }
    std::FILE* file = nullptr;
    std::string temporary;
    std::string place = path;
    if (const int own = exists ? standardStreamOf(info) : -1; own >= 0) {
        // Written into the stream itself, where it already goes: a file put
        // in its place would replace /dev/stdout, or leave what the program
        // prints there in a file that is gone.
        file = streamOf(fcntl(own, F_DUPFD_CLOEXEC, 0));
    } else if (exists && !S_ISREG(info.st_mode)) {
        // Without blocking: a pipe that nobody reads fails now instead of hanging.
        file = streamOf(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    } else {
        place = placeOf(path);
        std::vector<char> name(place.begin(), place.end());
        const std::string suffix = ".XXXXXX";
        name.insert(name.end(), suffix.begin(), suffix.end());
        name.push_back('\0');
        const int fd = mkstemp(name.data());
        if (fd >= 0) {
            temporary = name.data();
            keep(temporary);
            // The owner and mode of the file it replaces, as a file written in
            // place keeps them (where the user may not give it away, it stays
            // the user's); a new one's are what a new file of the user's would
            // get: mkstemp makes it private.
            if (exists) {
                const bool given = fchown(fd, info.st_uid, info.st_gid) == 0;
                static_cast<void>(given);
            }
            const mode_t mask = umask(0);
            umask(mask);
            fchmod(fd, exists ? info.st_mode & 07777 : 0666 & ~mask);
            file = fdopen(fd, "w");
            if (!file) {
                close(fd);
                unlink(temporary.c_str());
                forget(temporary);
            }
        }
    }
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    OutputFile out(file, path, place, temporary);
    if (std::fputs(head.c_str(), file) < 0 || std::fflush(file) != 0) {
        out.fail(error);
        return std::nullopt;
    }
    return out;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : file(other.file),
      path(std::move(other.path)),
      place(std::move(other.place)),
      temporary(std::move(other.temporary)) {
    other.file = nullptr;
    other.temporary.clear();
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    std::swap(file, other.file);
    std::swap(path, other.path);
    std::swap(place, other.place);
    std::swap(temporary, other.temporary);
    return *this;
}

OutputFile::~OutputFile() {
    if (file) {
        std::fclose(file);
    }
    if (!temporary.empty()) {
        unlink(temporary.c_str());
        forget(temporary);
    }
}

bool OutputFile::fail(std::string& error) {
    error = path + ": " + std::strerror(errno);
    return false;
}

bool OutputFile::finish(const std::string& text, std::string& error) {
    if (std::fputs(text.c_str(), file) < 0 || std::fflush(file) != 0) {
        return fail(error);
    }
    const int closed = std::fclose(file);
    file = nullptr;
    if (closed != 0) {
        return fail(error);
    }
    if (!temporary.empty()) {
        if (std::rename(temporary.c_str(), place.c_str()) != 0) {
            return fail(error);
        }
        forget(temporary);
        temporary.clear();
    }
    return true;
}

}  // namespace files
