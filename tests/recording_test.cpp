// Recordings without a window: the reader's faults, round trips through a
// file, a file cut short by a killed program, a tampered file.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "random_input.h"
#include "recording/recording.h"
#include "temp_file.h"

namespace {

const char* const scripted =
    "elevator-recording 2\nprogram test\noptions traffic=off rate=0 seed=1 operator=1 stats=0 "
    "speed=1\n";
// Format 1, also three lines long. The cases use it for plain frame steps and to show that the
// blocks of format 2 are refused under it. Its traffic and seed differ from the defaults' place in
// the other header, and a later test reads them back.
const char* const header =
    "elevator-recording 1\nprogram 1.0\n"
    "options traffic=busy rate=0 seed=7 operator=1 stats=0 speed=1\n";

// A script block whose text is `bytes` long: one line, in pieces as the
// writer cuts it, and the line end the reader adds. `lines` counts its lines.
std::string scriptOf(std::size_t bytes, int& lines) {
    // `bytes` must be at least 1, as one byte is set aside for the line end and `bytes - 1` would
    // wrap at zero.
    std::string block;
    const std::string body(bytes - 1, 'x');
    int count = 0;
    // The test for `at == 0` lets an empty body still give one "|" line, which is how a text of
    // one byte is made. A body of 1048575 characters gives 525 pieces, the last of them shorter.
    for (std::size_t at = 0; at == 0 || at < body.size(); at += 2000, ++count) {
        block += (at == 0 ? "|" : "+") + body.substr(at, 2000) + "\n";
    }
    // One more than the pieces, for the "script" line itself, so that 3 + `lines` is the number of
    // the block's last line when it follows a header.
    lines = count + 1;
    return "script 0 " + std::to_string(count) + " big.lua\n" + block;
}

// Gives the reason a text is refused, or "" if it reads. The parser's result decides, not the
// error string. "f.rec" is only the name that the parser puts before the line number.
std::string readFault(const std::string& text) {
    std::string error;
    const auto r = recording::parse(text, "f.rec", error);
    return r ? "" : error;
}

// Cases of one kind stand in pairs where they can: a fault next to the nearest text that still
// reads. A cut within the three header lines is a fault, but a cut within a later step line is
// not, since a killed program leaves such a file.
TEST(Recording, BadFilesNameTheLineAndTheReason) {
    const struct {
        const char* what;
        std::string text;
        const char* fault;  // "" for a file that reads
    } cases[] = {
        {"empty", "", "f.rec:1: empty"},
        {"wrong magic", "hello 1\n", "f.rec:1: not a recording"},
        {"another version", "elevator-recording 3\n",
         "f.rec:1: format version 3, this program reads versions 1 and 2"},
        {"absurd version", "elevator-recording 99999999999999999999\n",
         "f.rec:1: format version out of range"},
        {"cut in the header", "elevator-recording 1\nprogram 1.0\nopt",
         "f.rec:3: the header is cut short"},
        {"no options", "elevator-recording 1\nprogram 1.0\n", "f.rec:3: the header is cut short"},
        {"an option missing", "elevator-recording 1\nprogram 1.0\noptions traffic=busy\n",
         "f.rec:3: the option rate is missing"},
        {"unknown traffic",
         "elevator-recording 1\nprogram 1.0\noptions traffic=x rate=0 seed=1 operator=0 stats=0 "
         "speed=1\n",
         "f.rec:3: unknown traffic: x"},
        {"bad speed",
         "elevator-recording 1\nprogram 1.0\noptions traffic=off rate=0 seed=1 operator=0 stats=0 "
         "speed=3\n",
         "f.rec:3: speed out of range: 3"},
        {"garbage", std::string(header) + "\x01\x02 garbage\n",
         "f.rec:4: not a number for the frame step"},
        {"unknown field", std::string(header) + "5 q 1\n", "f.rec:4: unknown field: q"},
        {"missing value", std::string(header) + "5 p 700\n", "f.rec:4: \"p\" needs 2 values"},
        {"pointer far out", std::string(header) + "5 p 700 99999999\n",
         "f.rec:4: pointer y out of range"},
        {"absurd step", std::string(header) + "99999999999999999999 k t\n",
         "f.rec:4: frame step out of range"},
        {"step zero", std::string(header) + "0 k t\n", "f.rec:4: frame step out of range"},
        {"out of order", std::string(header) + "5 k t\n5 k a\n",
         "f.rec:5: frame step 5 does not come after 5"},
        {"checksum behind", std::string(header) + "40 k t\nh 30 0000000000000000\n",
         "f.rec:5: frame step 30 does not come after 40"},
        {"bad checksum", std::string(header) + "h 30 xyz\n", "f.rec:4: not a checksum"},
        {"unknown key", std::string(header) + "5 k q\n", "f.rec:4: unknown key: q"},
        {"button not 0 or 1", std::string(header) + "5 b 2 0\n", "f.rec:4: button out of range"},
        {"ticks past a step's eight", std::string(header) + "5 t 9\n",
         "f.rec:4: ticks out of range"},
        {"an empty line", std::string(header) + "\n", "f.rec:4: an empty line"},
        {"a line past the limit", std::string(header) + std::string(5000, '1') + "\n",
         "f.rec:4: a line longer than 4096 characters"},
        {"after the end", std::string(header) + "end 5 0000000000000000\n6 k t\n",
         "f.rec:5: nothing may follow"},
        {"a good one",
         std::string(header) +
             "3 p 10 20 b 1 0\n7 k space\nh 30 0123456789abcdef\nend 31 0000000000000000\n",
         ""},
        {"cut in a step line", std::string(header) + "3 p 10 20\n7 k sp", ""},
        {"a script in version 1", std::string(header) + "script 0 1 a.lua\n|x\n",
         "f.rec:4: a script in a recording of version 1"},
        {"a script without its name", std::string(scripted) + "script 0 1\n|x\n",
         "f.rec:4: \"script\" takes a frame step, a number of lines and a name"},
        {"a script cut short", std::string(scripted) + "script 0 2 a.lua\n|x\n",
         "f.rec:5: the script is cut short"},
        {"a script line without its mark", std::string(scripted) + "script 0 1 a.lua\nx\n",
         "f.rec:5: a line of the script should start with \"|\" or \"+\""},
        {"a bad escape", std::string(scripted) + "script 0 1 a.lua\n|\\q1\n",
         "f.rec:5: a backslash that is not \\xHH"},
        {"a script behind a step", std::string(scripted) + "5 k r\nscript 3 0 a.lua\n",
         "f.rec:5: frame step 3 does not come after 5"},
        {"a good scripted one",
         std::string(scripted) + "script 0 1 my file.lua\n|x = 1\n5 k r\nscript 5 0 b.lua\n", ""},
        {"a passenger list in version 1", std::string(header) + "arrivals 1\n5 0 2\n",
         "f.rec:4: a passenger list in a recording of version 1"},
        {"a passenger list after a step", std::string(scripted) + "3 k t\narrivals 1\n5 0 2\n",
         "f.rec:5: a passenger list comes once, before the first step"},
        {"a passenger list cut short", std::string(scripted) + "arrivals 2\n5 0 2\n",
         "f.rec:5: the passenger list is cut short"},
        {"a passenger going back in time", std::string(scripted) + "arrivals 2\n5 0 2\n4 1 2\n",
         "f.rec:6: a passenger who comes before the one above"},
        {"a passenger to floor 6", std::string(scripted) + "arrivals 1\n5 0 6\n",
         "f.rec:5: floor out of range: 6"},
        // The add button makes such a passenger when both arrows say the same floor.
        {"a passenger who stays", std::string(scripted) + "arrivals 1\n5 3 3\n", ""},
        {"a list that claims too much", std::string(scripted) + "arrivals 9999999999\n",
         "f.rec:4: number of passengers out of range"},
        {"a good list", std::string(scripted) + "arrivals 2\n5 0 2\n5 4 1\n7 k r\n", ""},
        {"a profile in version 1", std::string(header) + "profile 1\n0 busy 0x0p+0\n",
         "f.rec:4: a profile in a recording of version 1"},
        {"a profile going back", std::string(scripted) + "profile 2\n9 busy 0x0p+0\n9 off 0x0p+0\n",
         "f.rec:6: a period that does not start after the one above"},
        {"a profile of no pattern", std::string(scripted) + "profile 1\n0 rush 0x0p+0\n",
         "f.rec:5: not a traffic pattern: rush"},
        {"a profile of no rate", std::string(scripted) + "profile 1\n0 busy many\n",
         "f.rec:5: not a rate: many"},
        {"a good profile", std::string(scripted) + "profile 2\n0 off 0x0p+0\n90 busy 0x1.2cp+7\n",
         ""},
        {"a challenge in version 1", std::string(header) + "challenge 1 c.challenge\n|name: x\n",
         "f.rec:4: a challenge in a recording of version 1"},
        {"a challenge after a step", std::string(scripted) + "3 k t\nchallenge 1 c\n|x\n",
         "f.rec:5: a challenge comes once, before the first step"},
        {"a second challenge", std::string(scripted) + "challenge 1 c\n|x\nchallenge 1 c\n|x\n",
         "f.rec:6: a challenge comes once, before the first step"},
        {"a challenge of no lines", std::string(scripted) + "challenge 0 c\n",
         "f.rec:4: number of lines out of range"},
        {"a challenge cut short", std::string(scripted) + "challenge 2 c\n|x\n",
         "f.rec:5: the challenge is cut short"},
        {"a good challenge", std::string(scripted) + "challenge 2 my c.challenge\n|x\n|y\n7 k r\n",
         ""},
        // Each limit at its edge and one past it.
        {"a line of 4096", std::string(header) + "3" + std::string(4095, ' ') + "\n", ""},
        {"a line of 4096 and a carriage return",
         std::string(header) + "3" + std::string(4095, ' ') + "\r\n", ""},
        {"a line of 4097", std::string(header) + "3" + std::string(4096, ' ') + "\n",
         "f.rec:4: a line longer than 4096 characters"},
        // A month of frame steps at 30 a second.
        {"the last step", std::string(header) + "80352000 k t\n", ""},
        {"a step past the last", std::string(header) + "80352001 k t\n",
         "f.rec:4: frame step out of range"},
        {"the most passengers", std::string(scripted) + "arrivals 2000000\n5 0 2\n",
         "f.rec:5: the passenger list is cut short"},
        {"a passenger past the most", std::string(scripted) + "arrivals 2000001\n",
         "f.rec:4: number of passengers out of range"},
        {"the most periods", std::string(scripted) + "profile 10000\n0 off 0x0p+0\n",
         "f.rec:5: the profile is cut short"},
        {"a period past the most", std::string(scripted) + "profile 10001\n",
         "f.rec:4: number of periods out of range"},
        {"the most script lines", std::string(scripted) + "script 0 100000 a.lua\n|x\n",
         "f.rec:5: the script is cut short"},
        {"a script line past the most", std::string(scripted) + "script 0 100001 a.lua\n",
         "f.rec:4: number of lines out of range"},
    };
    // Each row is parsed on its own, and a failed row does not stop the others; `what` tells them
    // apart in the output.
    for (const auto& c : cases) {
        const std::string fault = readFault(c.text);
        // A row that should read needs an exact comparison: every string starts with "", so the
        // prefix test below would pass for any fault at all.
        if (std::string(c.fault).empty()) {
            EXPECT_EQ(fault, "") << c.what;
        } else {
            // Searching backwards from position 0 can only match at the start, so this is a test
            // for a prefix. The table may leave out how a message goes on, as with a line past the
            // limit, whose message has a further part.
            EXPECT_EQ(fault.rfind(c.fault, 0), 0u) << c.what << ": " << fault;
        }
    }
}

// A script may be 1 MiB, and the scripts of a recording 32 MiB in all, as
// the program reads and writes them: one byte more is refused at the line
// that passes it, before the memory is spent.
TEST(Recording, ScriptsAreBoundOneByOneAndInAll) {
    // Filled anew by each call of `scriptOf`, so the count for the 1 MiB block has to be saved
    // before the next call overwrites it.
    int lines = 0;
    const std::string mebibyte = scriptOf(1u << 20, lines);
    const int mebibyteLines = lines;
    const std::string past = scriptOf((1u << 20) + 1, lines);
    EXPECT_EQ(readFault(std::string(scripted) + mebibyte), "");
    EXPECT_EQ(readFault(std::string(scripted) + past),
              "f.rec:" + std::to_string(3 + lines) + ": a script larger than 1 MiB");
    // The same block 32 times is exactly 32 MiB of text. All blocks carry frame step 0, which is
    // allowed: scripts may share a step, they may only not go back.
    std::string all = scripted;
    for (int i = 0; i < 32; ++i) {
        all += mebibyte;
    }
    EXPECT_EQ(readFault(all), "");
    // The smallest script with any text: an empty line whose one byte is the line end that the
    // reader adds. It takes the sum one byte past the limit while being far below the limit for a
    // single script.
    const std::string tiny = scriptOf(1, lines);
    // The tiny block has two lines and is refused on its second, where its byte is counted: 3 + 32
    // * 526 + 2 = 16837.
    EXPECT_EQ(readFault(all + tiny),
              "f.rec:" + std::to_string(3 + 32 * mebibyteLines + lines) +
                  ": scripts of more than 32 MiB in all: not a recording of this program");
}

// A challenge may be 64 KiB, as its reader takes it; a byte more is refused.
TEST(Recording, AChallengeIsBound) {
    // Builds a challenge whose text is `bytes` long with its line ends. Each full line is 999
    // characters and a line end, and the announced number of lines is rounded up to match the
    // loop. For 65536 bytes that is 66 lines: 65 of 1000 bytes and one of 535 characters and a
    // line end. A wrong number would bring a different fault.
    const auto block = [](std::size_t bytes) {
        std::string text = "challenge " + std::to_string((bytes + 999) / 1000) + " c\n";
        for (std::size_t done = 0; done < bytes; done += 1000) {
            // `done` is below `bytes` whenever this runs, so the unsigned subtraction cannot wrap.
            // The 1 taken off is the line end, which counts towards the size although the
            // recording's own line break stands for it.
            text += "|" + std::string(std::min<std::size_t>(999, bytes - done - 1), 'x') + "\n";
        }
        return text;
    };
    EXPECT_EQ(readFault(std::string(scripted) + block(64 * 1024)), "");
    // Only the start and the reason are checked, in two steps, which leaves open the line on which
    // the limit is noticed.
    EXPECT_EQ(readFault(std::string(scripted) + block(64 * 1024 + 1)).rfind("f.rec:", 0), 0u);
    EXPECT_NE(readFault(std::string(scripted) + block(64 * 1024 + 1))
                  .find("a challenge larger than 64 KiB"),
              std::string::npos);
}

// A script's text comes back byte for byte: a byte that is not printable
// ASCII, a backslash, a line longer than a recording's, and the lines' ends
// (a text without a last line end gets one, which Lua reads alike).
TEST(Recording, AScriptIsKeptWhole) {
    const std::string path = uniqueTempFile("scripted.rec");
    // The carriage return stands before a line end on purpose: the reader accepts such line ends
    // in the recording itself, yet one that belongs to the script must not be lost. The 5000
    // characters exceed the 4096 that a recorded line may have, so the writer has to cut them. The
    // text ends without a line end.
    const std::string text = "-- za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 \\ \t\r\n\n" +
                             std::string(5000, 'x') + "\nfunction decide(s) return {} end";
    // The name has a space in it, so it has to be read up to the end of its line and not up to the
    // next blank.
    const recording::Script loaded{"my operator.lua", text};
    {
        std::string error;
        // The third value of the header becomes `scriptKept`, which is checked after reading. The
        // writer lives only in this block, so it is gone before the file is read.
        auto writer = recording::Writer::create(path, {"test", Options{}, true}, error);
        ASSERT_TRUE(writer) << error;
        // A script at step 0 comes before the first frame step; the one below shares step 1 with a
        // step already written.
        writer->script(0, loaded);
        writer->step(1, FrameInput{}, Model{});
        writer->script(1, {"second.lua", ""});
        writer->finish(1, Model{});
    }
    std::string error;
    const auto r = recording::read(path, error);
    ASSERT_TRUE(r) << error;
    EXPECT_TRUE(r->header.scriptKept);
    // Scripts exist only in the newer format, so the version read back has to be the one that
    // allows them.
    EXPECT_EQ(r->header.version, recording::inputsFormatVersion);
    ASSERT_EQ(r->scripts.size(), 2u);
    EXPECT_EQ(r->scripts.at(0).name, loaded.name);
    // The one difference allowed: the line end that the text lacked.
    EXPECT_EQ(r->scripts.at(0).text, text + "\n");
    EXPECT_EQ(r->scripts.at(1).name, "second.lua");
    // An empty script is recorded with no lines and gains no line end, unlike a text that has at
    // least one character.
    EXPECT_EQ(r->scripts.at(1).text, "");
}

// A session's passenger list and profile come back whole from the recording.
TEST(Recording, APassengerListAndAProfileAreKeptWhole) {
    const std::string path = uniqueTempFile("arrivals.rec");
    Options options;
    // Two passengers at tick 30 show that equal times are allowed and that their order is kept.
    // The floors include both ends, 0 and 5.
    const std::vector<Arrival> list = {{0, 0, 5}, {30, 5, 0}, {30, 2, 3}, {9000, 1, 4}};
    options.arrivals = std::make_shared<const std::vector<Arrival>>(list);
    // In doubles 0.1 + 0.2 is not 0.3 but the next value or so above it, so a rate written with
    // too few digits would come back different.
    const std::vector<TrafficPeriod> periods = {{0, Traffic::Level::off, 0},
                                                {900, Traffic::Level::lunch, 0.1 + 0.2}};
    options.profile = std::make_shared<const std::vector<TrafficPeriod>>(periods);
    {
        std::string error;
        auto writer = recording::Writer::create(path, {"test", options, false}, error);
        ASSERT_TRUE(writer) << error;
        // No frame step is written: the list and the profile belong to the header and must be
        // there even in a session of length 0.
        writer->finish(0, Model{});
    }
    std::string error;
    const auto r = recording::read(path, error);
    ASSERT_TRUE(r) << error;
    // Both are pointers that are empty when the recording has no such block, so they are asserted
    // before anything is read through them.
    ASSERT_TRUE(r->header.options.arrivals);
    ASSERT_TRUE(r->header.options.profile);
    ASSERT_EQ(r->header.options.profile->size(), 2u);
    EXPECT_EQ(r->header.options.profile->at(1).tick, 900);
    EXPECT_EQ(r->header.options.profile->at(1).level, Traffic::Level::lunch);
    EXPECT_EQ(r->header.options.profile->at(1).rate, 0.1 + 0.2);  // to the bit
    const std::vector<Arrival>& read = *r->header.options.arrivals;
    // Stops the test on a wrong length, as the loop below indexes both lists by the length of the
    // first.
    ASSERT_EQ(read.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(read[i].tick, list[i].tick);
        EXPECT_EQ(read[i].start, list[i].start);
        EXPECT_EQ(read[i].destination, list[i].destination);
    }
}

// What is not a regular file, or has a line past the limit, is refused at
// once: /dev/zero and a file without line ends once filled memory.
TEST(Recording, FilesThatCannotBeRead) {
    const std::string fifo = uniqueTempFile("fifo");
    // `mkfifo` fails on a name that exists, so a file already there has to go first. Its result is
    // not checked, since there may be none.
    unlink(fifo.c_str());
    // Opening a FIFO to read normally waits for a writer, and none ever comes here. A reader that
    // opened it like any file would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string endless = uniqueTempFile("endless");
    std::ofstream(endless) << std::string(header) << std::string(std::size_t{1} << 20, '7');
    const std::string noLineEnd = uniqueTempFile("no-line-end");
    std::ofstream(noLineEnd) << std::string(std::size_t{1} << 20, 'a');
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {"/nonexistent/recording", "/nonexistent/recording: No such file or directory"},
        {"/", "/: a directory, not a recording"},
        {"/dev/zero", "/dev/zero: not a regular file, not a recording"},
        {fifo, fifo + ": not a regular file, not a recording"},
        {endless,
         endless + ":4: a line longer than 4096 characters: not a recording of this program"},
        {noLineEnd,
         noLineEnd + ":1: a line longer than 4096 characters: not a recording of this program"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(recording::read(c.path, error)) << c.path;
        // Whole messages are compared here, not prefixes, so a change of wording in the reader has
        // to be made here too.
        EXPECT_EQ(error, c.error);
    }
    unlink(fifo.c_str());
}

// A recording that cannot start is one line, the caller's, with the reason.
TEST(Recording, AFileThatCannotTakeTheHeaderIsOneError) {
    std::string error;
    // `create` must hand the reason back through `error` and print nothing itself, or the user
    // would see the failure twice.
    testing::internal::CaptureStderr();
    // Opening /dev/full works and writing to it fails for want of space. The error can thus only
    // be seen if the header is really written out before `create` returns, not left in a buffer.
    EXPECT_FALSE(recording::Writer::create("/dev/full", {"1.0", Options{}}, error));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(error, "/dev/full: cannot write the recording: No space left on device");
}

// Line ends written by an editor on another system read as they are.
TEST(Recording, CarriageReturnsBeforeLineEndsAreRead) {
    std::string text = std::string(header) + "3 p 10 20\nend 31 0000000000000000\n";
    std::string crlf;
    for (const char c : text) {
        // Both branches are made strings so that they have one type; every "\n" becomes "\r\n" and
        // other characters stay as they are.
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    std::string error;
    const auto r = recording::parse(crlf, "crlf.rec", error);
    ASSERT_TRUE(r) << error;
    EXPECT_TRUE(r->complete);
    // The length comes from the "end" line, not from the last step line, which is 3.
    EXPECT_EQ(r->length, 31);
    EXPECT_EQ(r->lines.at(0).input.pointer, sf::Vector2i(10, 20));
}

// Lines are written only for steps where something changes. Pointer, button, escape and focus hold
// until a later line sets them; a key and a limit of ticks count for their own step only.
TEST(Recording, StepsWithoutALineReadWhatTheLastLineSet) {
    std::string error;
    // In the first line the "t" after "k" is the key and the next "t" is the field for ticks, here
    // 2. Steps 4, 5, 7 and 8 have no line of their own.
    const auto r = recording::parse(
        std::string(header) + "3 p 10 20 b 1 0 k t t 2\n6 x 1 f 0\nend 8 0000000000000000\n",
        "f.rec", error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->length, 8);
    EXPECT_TRUE(r->complete);
    EXPECT_EQ(r->header.options.traffic, Traffic::Level::busy);
    EXPECT_EQ(r->header.options.seed, 7u);
    recording::Player player(*r);
    std::vector<FrameInput> steps;
    // The player gives one input for each step up to the recorded length, with or without a line,
    // so this ends after 8.
    while (!player.done()) {
        steps.push_back(player.next());
    }
    ASSERT_EQ(steps.size(), 8u);
    // The vector counts from 0 and steps from 1: `steps[1]` is step 2, before the first line, and
    // still has the pointer's starting place outside the window.
    EXPECT_EQ(steps[1].pointer, sf::Vector2i(-50, -50));
    EXPECT_EQ(steps[2].pointer, sf::Vector2i(10, 20));
    EXPECT_EQ(steps[2].event, FrameInput::Event::key);
    EXPECT_EQ(steps[2].key, Key::t);
    EXPECT_EQ(steps[2].tickLimit, 2);
    EXPECT_EQ(steps[3].pointer, sf::Vector2i(10, 20));
    EXPECT_TRUE(steps[3].leftFirst);
    EXPECT_EQ(steps[3].event, FrameInput::Event::none) << "an event is the step's own";
    EXPECT_EQ(steps[3].tickLimit, -1) << "so are its ticks";
    // Step 8 still has what the line for step 6 set.
    EXPECT_TRUE(steps[7].escape);
    EXPECT_FALSE(steps[7].focus);
}

std::string tempPath(const char* name) {
    return uniqueTempFile(name);
}

// Reads bytes as they are. A file that is empty or cannot be opened gives "", so callers check
// that they got something.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Records `steps` frame steps of a random person into `path`, returning the
// model's checksum after each.
std::vector<std::uint64_t> record(const std::string& path, int steps, bool finish = true) {
    // The same options go into the header and into the model. `replay` builds its model from the
    // header alone, so any difference between the two would show as a divergence.
    Options options;
    options.traffic = Traffic::Level::morningPeak;
    options.operatorOn = true;
    std::string error;
    auto writer = recording::Writer::create(path, {"test", options}, error);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
    // return.
    EXPECT_TRUE(writer) << error;
    Model model(options);
    RandomInput person(5);
    std::vector<std::uint64_t> sums;
    // Steps count from 1, so `sums[i]` belongs to step i + 1. The random person can press Escape
    // and end the run early, which is why callers may get fewer sums than `steps`.
    for (int step = 1; step <= steps && !model.quitRequested(); ++step) {
        const FrameInput input = readFrame(person);
        model.step(input);
        // Written after the model has taken the step, since the writer takes its checksum from the
        // model as the step left it.
        writer->step(step, input, model);
        sums.push_back(model.checksum());
    }
    // Without `finish` the file has no "end" line, just as if the program had been killed.
    if (finish) {
        writer->finish(static_cast<std::int64_t>(sums.size()), model);
    }
    return sums;
}

// Plays `recording` into a fresh model: the checksum after each step, and
// the first divergence reported, if any.
std::vector<std::uint64_t> replay(const recording::Recording& r, std::string* diverged = nullptr) {
    Model model(r.header.options);
    recording::Player player(r);
    std::vector<std::uint64_t> sums;
    while (!player.done()) {
        model.step(player.next());
        sums.push_back(model.checksum());
        // The model is compared after the step is taken, as it was when recorded. Steps for which
        // the file holds no checksum give nothing to compare.
        const auto why = recording::verify(r, player.step(), model);
        // Stops at the first divergence, so a caller sees where it began and not its later
        // effects. The sum of that step is already in the list.
        if (why && diverged) {
            *diverged = *why;
            break;
        }
    }
    return sums;
}

TEST(Recording, ARecordedRunReplaysEqualAtEveryStep) {
    const std::string path = tempPath("round-trip.rec");
    const std::vector<std::uint64_t> recorded = record(path, 6000);
    std::string error;
    const auto r = recording::read(path, error);
    ASSERT_TRUE(r) << error;
    EXPECT_TRUE(r->complete);
    std::string diverged;
    // Compares every step, where the file itself can vouch only for one in 30.
    EXPECT_EQ(replay(*r, &diverged), recorded);
    EXPECT_EQ(diverged, "");
    // 6000 / 30 is 200. Step 6000 is itself a multiple of 30, so the checksum of the end adds
    // none. This also needs a seed whose person does not quit earlier.
    EXPECT_EQ(r->checksums.size(), 6000u / 30) << "one every 30 steps, the last the end's";
}

TEST(Recording, ACutFileReplaysUpToItsLastCompleteStep) {
    const std::string path = tempPath("cut.rec");
    const std::vector<std::uint64_t> recorded = record(path, 3000, false);
    const std::string text = slurp(path);
    // The unfinished file whole, cut a few bytes before its end, and cut at half, wherever in a
    // line that falls.
    for (std::size_t cut : {text.size(), text.size() - 7, text.size() / 2}) {
        std::string error;
        const auto r = recording::parse(text.substr(0, cut), "cut.rec", error);
        ASSERT_TRUE(r) << error;
        EXPECT_FALSE(r->complete);
        std::string diverged;
        const std::vector<std::uint64_t> played = replay(*r, &diverged);
        EXPECT_EQ(diverged, "");
        // Must hold before `std::equal` below, which walks the length of `played` and would read
        // past a shorter `recorded`.
        ASSERT_LE(played.size(), recorded.size());
        // An empty replay would count as equal to any beginning, so at least one step is required.
        EXPECT_GT(played.size(), 0u);
        EXPECT_TRUE(std::equal(played.begin(), played.end(), recorded.begin())) << cut;
    }
}

// A key changed at step N is caught at the first checksum after it.
TEST(Recording, ATamperedFileDivergesAtTheNextChecksum) {
    const std::string path = tempPath("tamper.rec");
    record(path, 3000);
    std::string text = slurp(path);
    const std::size_t at = text.find(" k ");
    ASSERT_NE(at, std::string::npos);
    // Goes back to the start of the line that holds the key. The line begins with its step number,
    // and `stol` stops at the blank after it, so other fields before the key do no harm.
    const std::size_t lineStart = text.rfind('\n', at) + 1;
    const long step = std::stol(text.substr(lineStart, at - lineStart));
    // T, the traffic key, changes the run for certain where another key may not.
    const std::size_t keyEnd = text.find('\n', at);
    // Takes all up to the line's end as the key, which relies on the key being the last field that
    // the writer puts on a line.
    const std::string key = text.substr(at + 3, keyEnd - at - 3);
    text.replace(at + 3, keyEnd - at - 3, key == "t" ? "a" : "t");
    std::string error;
    const auto r = recording::parse(text, "tamper.rec", error);
    ASSERT_TRUE(r) << error;
    std::string diverged;
    replay(*r, &diverged);
    // Rounds up to the next multiple of 30. A key changed at step 31 gives 60 / 30 * 30 = 60; one
    // at step 30 gives 59 / 30 * 30 = 30, as the checksum is taken after the step.
    const long expected = (step + 29) / 30 * 30;
    EXPECT_EQ(diverged, "the replay diverged at frame step " + std::to_string(expected));
}

// A write that fails midway (the file may grow no further, as on a full
// disk) stops the recording with one warning; the session goes on.
TEST(RecordingDeathTest, AWriteThatFailsStopsTheRecordingNotTheSession) {
    const std::string file = tempPath("full.rec");
    // Runs in the child process of the death test, so the file limit and the ignored signal do not
    // reach the other tests.
    const auto session = [&file] {
        const rlimit small{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &small);
        // A write past the limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // lets the write fail with an error, which is the case under test.
        std::signal(SIGXFSZ, SIG_IGN);
        std::string error;
        auto writer = recording::Writer::create(file, {"test", Options{}}, error);
        Model model;
        RandomInput person(1);
        // Goes on long after 4096 bytes are used up, so the writer is called many more times after
        // its failure and must stay silent then, as must `finish`.
        for (int step = 1; step <= 3000; ++step) {
            const FrameInput input = readFrame(person);
            model.step(input);
            writer->step(step, input, model);
        }
        writer->finish(3000, model);
        std::_Exit(0);  // every step ran; the parent removes the file
    };
    // The pattern is tied to both ends and allows no line end in between, so a second warning
    // would fail it. The exit code shows that the session reached its last line.
    EXPECT_EXIT(session(), testing::ExitedWithCode(0),
                "^elevator: recording stopped: cannot write [^\n]*\n$");
    // The parent reads what the child left: the header and the first steps are there, within the
    // limit.
    const std::size_t written = slurp(file).size();
    EXPECT_GT(written, 0u);
    EXPECT_LE(written, 4096u);
}

// An hour of a person using the panel now and then: the pointer moves in one
// step out of twenty, the button is pressed and keys are struck now and then.
TEST(Recording, AnHourOfOrdinaryUseStaysWellUnderAMegabyte) {
    const std::string path = tempPath("hour.rec");
    std::string error;
    auto writer = recording::Writer::create(path, {"test", Options{}}, error);
    ASSERT_TRUE(writer) << error;
    Model model;
    std::mt19937 random(3);
    FrameInput input;
    // 30 steps a second for 3600 seconds: 108000 steps.
    const int hour = 30 * 3600;
    for (int step = 1; step <= hour; ++step) {
        // An event belongs to one step, so it is cleared each time, while pointer and button carry
        // over from the step before.
        input.event = FrameInput::Event::none;
        if (random() % 20 == 0) {
            input.pointer = {static_cast<int>(random() % 1200), static_cast<int>(random() % 600)};
        }
        if (random() % 200 == 0) {
            // Both halves of the step get the same new value, so the button goes down or up and
            // stays so until the next change, about 540 times in the hour.
            input.leftFirst = input.leftLater = !input.leftFirst;
        }
        if (random() % 3000 == 0) {
            input.event = FrameInput::Event::key;
            input.key = Key::t;
        }
        model.step(input);
        writer->step(step, input, model);
    }
    writer->finish(hour, model);
    // The writer still exists here, so the size is right only because `finish` has put everything
    // into the file.
    const std::size_t bytes = slurp(path).size();
    std::printf("an hour of ordinary use: %zu bytes\n", bytes);
    // 524288 bytes over 108000 steps is under 5 bytes a step, too little for a line with the
    // pointer in each. The bound holds only while steps without a change are left out.
    EXPECT_LT(bytes, 512u * 1024);
}

}  // namespace
