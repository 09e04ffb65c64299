#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ticks.h"
#include "files/input_file.h"
#include "model/model.h"

// A session kept frame step by frame step: what every step read, and the
// model's checksum every 30 steps, so that a replay that drifts from the
// recorded run says where. The format is a text of lines (docs/recording.md).
namespace recording {

// Version 2 keeps the session's inputs, which version 1 cannot: its
// operator scripts, its passenger list, its day's profile. It is written only
// for a session that has one of them; any other session is written, as ever,
// as version 1.
constexpr int formatVersion = 1;
constexpr int inputsFormatVersion = 2;
constexpr std::int64_t checksumEvery = ticksPerSecond;  // frame steps: a second at x1
// The scripts a recording may keep, in all: a session's reloads with R, each
// at most a script's size; the reader refuses more, and the writer stops short of it.
constexpr std::size_t mostScriptBytes = 32u << 20;
// The most a challenge's file may hold, as its reader takes it.
constexpr std::size_t mostChallengeBytes = 64u << 10;
// The longest session a recording holds: a month of frame steps at x1.
constexpr std::int64_t mostSteps = ticksPerHour * 24 * 31;
constexpr const char* magic = "elevator-recording";

struct Header {
    std::string program;          // the version of the program that wrote it
    Options options;              // in force before the first tick
    bool scriptKept = false;      // the operator is a script, which the recording keeps
    int version = formatVersion;  // as read
    // A challenge played, its file's name and text; empty for none.
    std::string challengeName{};
    std::string challengeText{};
    // The version a recording of this session is written in.
    int versionToWrite() const {
        return scriptKept || options.arrivals || options.profile || !challengeText.empty()
                   ? inputsFormatVersion
                   : formatVersion;
    }
};

// An operator script as a recording keeps it: its text, loaded from the file
// `name` (a recording's scripts are keyed by the frame step they were loaded
// after, 0 before the first).
struct Script {
    std::string name;
    std::string text;
};

// Writes a recording as the session goes, flushed with every checksum line.
// A write that fails stops it with one warning; the session goes on.
class Writer {
  public:
    // Creates the file and writes the header; nothing and `error` set when
    // the file cannot be created.
    static std::optional<Writer> create(const std::string& path, const Header& header,
                                        std::string& error);

    // Frame step `step` (the first is 1) read `input` and left `model`.
    void step(std::int64_t number, const FrameInput& input, const Model& model);
    // The end line: how many steps ran and the final checksum.
    void finish(std::int64_t steps, const Model& model);
    // The operator's script, loaded after frame step `number` (0 before the first).
    void script(std::int64_t number, const Script& loaded);

  private:
    Writer(files::File file, std::string path) : file(std::move(file)), path(std::move(path)) {}
    void write(const std::string& line, bool flush);

    files::File file;
    std::string path;
    FrameInput last;  // what the reader assumes until a line says otherwise
    bool failed = false;
    std::size_t scriptBytes = 0;  // kept so far
};

// What a file held, ready to play.
struct Recording {
    struct Line {
        std::int64_t step = 0;
        FrameInput input;
    };
    Header header;
    std::vector<Line> lines;                          // the steps with a line, in order
    std::int64_t length = 0;                          // frame steps recorded
    std::map<std::int64_t, std::uint64_t> checksums;  // after step n
    bool complete = false;                            // it has its end line
    std::map<std::int64_t, Script> scripts;           // loaded after step n (0: before the first)
};

// Plays a recording step by step: a step without a line reads what the last
// line set, with no event.
class Player {
  public:
    explicit Player(const Recording& recording) : recording(recording) {}
    bool done() const { return played >= recording.length; }
    std::int64_t step() const { return played; }
    FrameInput next();

  private:
    const Recording& recording;
    std::int64_t played = 0;
    std::size_t line = 0;
    FrameInput state;
};

// Reads a recording from `text`; on a fault, nothing and `error` as
// "NAME:LINE: reason".
std::optional<Recording> parse(std::string_view text, const std::string& name, std::string& error);
// The same from a file.
std::optional<Recording> read(const std::string& path, std::string& error);

// Checks a replay against the recording after frame step `step`: the reason
// for stopping, or nothing while it agrees.
std::optional<std::string> verify(const Recording& recording, std::int64_t step,
                                  const Model& model);

}  // namespace recording
