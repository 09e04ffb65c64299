// --decide LINE: what a script would have done at one call of a trace,
// asked outside any run.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/json_writer.h"
#include "base/terminal.h"
#include "commands/commands.h"
#include "script/script_operator.h"
#include "script/trace.h"
#include "script/traced_scene.h"

namespace commands {

namespace {

// Stdin's one line, its end left off; nothing, and "-:LINE: reason" in
// `error`, when it holds none, more than one, or one longer than a trace's.
std::optional<std::string> lineOfStdin(std::string& error) {
    std::string text;
    char block[1 << 14];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, stdin)) > 0) {
        text.append(block, got);
        if (text.size() > script::maxTracedLine + 2) {
            error = "-:1: longer than 1 MiB, not a line of a trace";
            return std::nullopt;
        }
    }
    if (std::ferror(stdin)) {
        error = "-: cannot be read";
        return std::nullopt;
    }
    const std::size_t end = text.find('\n');
    if (end != std::string::npos && text.find_first_not_of(" \t\r\n", end) != std::string::npos) {
        error =
            "-:2: a second line; --decide answers one call (jq -c 'select(.tick == T)' picks one)";
        return std::nullopt;
    }
    text.resize(std::min(end, text.size()));
    if (text.find_first_not_of(" \t\r") == std::string::npos) {
        error = "-:1: no line, where a line of a trace was expected";
        return std::nullopt;
    }
    return text;
}

}  // namespace

int decide(const cli::CommandLine& line) {
    std::string error;
    std::string where = "--decide";
    std::optional<std::string> text = line.decide;
    if (line.decide == "-") {
        where = "-:1";
        text = lineOfStdin(error);
        if (!text) {
            return endWith(refused, error);
        }
    }
    const std::unique_ptr<script::TracedScene> scene = script::TracedScene::read(*text, error);
    if (!scene) {
        return endWith(refused, where + ": " + error);
    }
    const std::string& path = line.files.operatorScript;
    const std::optional<std::string> source = script::readScript(path, error);
    if (!source) {
        return endWith(refused, error);
    }
    // As a run's: its math.random seeded with the run's seed. What a script
    // keeps from call to call starts afresh: this is its first call.
    script::Operator chosen(path, *source, scene->seed());
    if (!chosen.loaded()) {
        return endWith(refused, chosen.error());
    }
    chosen.setRun(scene->run());
    std::vector<int> presses;
    const bool ran = chosen.decideOn(*scene, presses);
    const std::string told = path + " (run seed " + std::to_string(scene->seed()) + "): ";
    for (const std::string& printed : chosen.takePrinted()) {
        tellAsIs(told + printed);
    }
    if (!ran) {
        return endWith(failed, chosen.error());
    }
    const std::int64_t wake = chosen.lastDecision().wakeTick;
    Json j;
    j.open('{');
    j.key("tick").integer(scene->ticks());
    j.key("returned").integers(presses);
    j.key("wake");
    wake >= 0 ? j.number(secondsOf(wake - scene->ticks())) : j.null();
    j.key("log").open('[');
    for (const std::string& logged : chosen.logged()) {
        j.string(logged);
    }
    j.close(']');
    j.key("calls_after").integers(script::callsAfter(scene->stopList(), presses));
    j.close('}');
    const std::string out = j.take() + "\n";
    if (std::fwrite(out.data(), 1, out.size(), reportStream()) != out.size() ||
        std::fflush(reportStream()) != 0) {
        return endWith(failed, "the answer could not be written to stdout");
    }
    return succeeded;
}

}  // namespace commands
