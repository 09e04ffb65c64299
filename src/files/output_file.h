#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace files {

// A file written for the user, opened before any work starts so that a path
// that cannot be written is named with the system's reason at once. A
// regular file is written beside its place and renamed over it only when
// complete: a run that fails or is stopped leaves what was there before;
// through a link, its target is replaced and the link stays. A device or a
// pipe is written in place, and the program's own stdout or stderr, under
// any name (/dev/stdout, the file the shell sent it to), is written into.
// Whether `path` is where the program's own stdout or stderr goes, which is
// written into and never replaced.
bool isOwnStream(const std::string& path);

class OutputFile {
  public:
    // Opens `path` and writes `head` through to it, so that a full device
    // fails now; nothing and `error` ("PATH: reason") when it cannot.
    static std::optional<OutputFile> open(const std::string& path, const std::string& head,
                                          std::string& error);
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Where rows are written as they come, before finish().
    std::FILE* stream() const { return file; }

    // Writes the rest and puts the file in its place; false and `error` when
    // a write fails, and then the old file stays.
    bool finish(const std::string& text, std::string& error);

    // Removes every temporary file not yet put in place, from a signal
    // handler: the program is ending at once, and the old files stay.
    static void removeTemporaryFiles() noexcept;

  private:
    OutputFile(std::FILE* file, std::string path, std::string place, std::string temporary)
        : file(file),
          path(std::move(path)),
          place(std::move(place)),
          temporary(std::move(temporary)) {}
    bool fail(std::string& error);

    std::FILE* file;
    std::string path;       // as the user named it, for messages
    std::string place;      // what the temporary file is renamed to: a link's target
    std::string temporary;  // "" when written in place
};

}  // namespace files
