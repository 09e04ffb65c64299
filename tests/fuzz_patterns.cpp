// Fuzz target for the script's own string.find, match, gmatch and gsub: each
// input is one call, made in the program's sandbox and in Debian's
// liblua5.4, and the two must give the same values or the same error.
//
// A pattern of a few dozen bytes can backtrack for longer than anyone would
// wait, so each call's work is bounded from above first: one that could
// take too long is not made, and one that could not come near the budget
// must not reach it. Between the two, where ours reaches its budget, the
// reference is not asked.
//
// The input: a byte choosing the call, one for init, one for gsub's count
// or function, one for an argument of the wrong kind, the subject's and the
// pattern's lengths, then the subject, the pattern and the replacement.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "reference_lua.h"

namespace {

using reference::Argument;

constexpr std::size_t longest = 64;  // bytes of a subject, a pattern or a replacement
constexpr double mostWork = 1e10;    // instructions, at most, of a call that is made
constexpr double farBelow = 1e6;     // of one that must not reach the budget

// Each takes (subject, pattern, init or replacement, flag or count, which).
const char* const finding =
    "local s, p, i, plain = ...\n"
    "return string.find(s, p, i, plain)\n";
const char* const matching =
    "local s, p, i = ...\n"
    "return string.match(s, p, i)\n";
// Every iteration's values, each run of them after its count.
const char* const iterating =
    "local s, p, i = ...\n"
    "local it = string.gmatch(s, p, i)\n"
    "local out, n = {}, 0\n"
    "local function keep(...)\n"
    "  local c = select('#', ...)\n"
    "  n = n + 1 out[n] = c\n"
    "  for j = 1, c do n = n + 1 out[n] = (select(j, ...)) end\n"
    "  return c\n"
    "end\n"
    "for _ = 1, 80 do if keep(it()) == 0 then break end end\n"
    "return out\n";
const char* const substituting =
    "local s, p, r, n = ...\n"
    "return string.gsub(s, p, r, n)\n";
const char* const looking =
    "local s, p, _, n = ...\n"
    "local t = setmetatable({a = 'A', b = true, c = false, d = {}, e = 2.5, f = 7,\n"
    "  ab = '%1', [1] = 'one', [2] = false, [3] = 3},\n"
    "  {__index = function(_, k) if k == 'z' then return 'Z!' end end})\n"
    "return string.gsub(s, p, t, n)\n";
const char* const calling =
    "local s, p, _, n, which = ...\n"
    "local f = ({\n"
    "  function(...) return select('#', ...) end,\n"
    "  function() return nil end,\n"
    "  function(_, b) return b end,\n"
    "  function(a) return a .. '<' end,\n"
    "  function() return {} end,\n"
    "  function() return false end,\n"
    "  function() return 1.5 end,\n"
    "  function() return true end,\n"
    "})[which]\n"
    "return string.gsub(s, p, f, n)\n";

struct Call {
    const char* chunk;
    Argument arguments[5];
    std::string subject, pattern;
};

// Integers near the subject's length and either side of it, and the kinds
// of value that are not one.
Argument initFrom(std::uint8_t byte) {
    switch (byte) {
        case 0:
            return {};
        case 1:
            return Argument::of(reference::Integer{0x7fffffffffffffff});
        case 2:
            return Argument::of(-reference::Integer{0x7fffffffffffffff} - 1);
        case 3:
            return {Argument::Kind::number, 0, 2.0, {}};
        case 4:
            return {Argument::Kind::number, 0, 1.5, {}};
        case 5:
            return Argument::of(std::string("3"));
        case 6:
            return {Argument::Kind::boolean, 1, 0, {}};
        default:
            return Argument::of(reference::Integer{byte % 144} - 72);
    }
}

Argument countFrom(std::uint8_t byte) {
    if (byte < 32) {
        return {};
    }
    return byte < 40 ? initFrom(static_cast<std::uint8_t>(byte - 32))
                     : Argument::of(reference::Integer{byte % 11} - 2);
}

std::string take(const std::uint8_t*& data, std::size_t& size, std::size_t most) {
    const std::size_t n = most < size ? most : size;
    std::string out(reinterpret_cast<const char*>(data), n);
    data += n;
    size -= n;
    return out;
}

bool decode(const std::uint8_t* data, std::size_t size, Call& call) {
    if (size < 6) {
        return false;
    }
    const std::uint8_t function = data[0];
    const std::uint8_t init = data[1];
    const std::uint8_t count = data[2];
    const std::uint8_t wrong = data[3];
    const std::size_t subjectSize = data[4] % (longest + 1);
    const std::size_t patternSize = data[5] % (longest + 1);
    data += 6;
    size -= 6;
    call.subject = take(data, size, subjectSize);
    call.pattern = take(data, size, patternSize);
    const std::string replacement = take(data, size, longest);
    Argument* a = call.arguments;
    a[0] = Argument::of(call.subject);
    a[1] = Argument::of(call.pattern);
    const char* const chunks[] = {finding,      finding, matching, iterating,
                                  substituting, looking, calling};
    const int which = function % 7;
    call.chunk = chunks[which];
    a[2] = which <= 3 ? initFrom(init) : Argument::of(replacement);
    a[3] = which == 1 ? Argument{Argument::Kind::boolean, 1, 0, {}}
                      : (which == 0 ? Argument{} : countFrom(count));
    a[4] = Argument::of(reference::Integer{count % 8} + 1);
    // Now and then one argument of another kind: a number, a boolean or nil.
    if (wrong >= 0xe0) {
        const int index = (wrong >> 2) % 4;
        switch (wrong & 3) {
            case 0:
                a[index] = Argument::of(reference::Integer{wrong} - 0x100);
                break;
            case 1:
                a[index] = {Argument::Kind::number, 0, 0.25 * wrong, {}};
                break;
            case 2:
                a[index] = {Argument::Kind::boolean, wrong & 4, 0, {}};
                break;
            default:
                a[index] = {};
        }
    }
    return true;
}

// At most what a call costs, in instructions: at each of the starts (a gsub
// or gmatch may try each twice), each repetition makes at most one branch
// for each position, and each branch tries each item once, with a
// repetition counting and a %b or back reference walking the subject;
// the chunk's own code is far below the constant.
double workOf(const Call& call) {
    const double positions = static_cast<double>(call.subject.size()) + 1;
    double repetitions = 0;
    double walks = 0;
    for (const char c : call.pattern) {
        repetitions += c == '?' || c == '*' || c == '+' || c == '-' ? 1 : 0;
        walks += c == '%' ? 1 : 0;
    }
    const double branch =
        static_cast<double>(call.pattern.size()) + (repetitions + walks + 1) * positions;
    return 2 * (positions + 1) * std::pow(positions, repetitions) * branch + 1e4;
}

// The call in a fresh state of Debian's Lua, as ours is made in a fresh
// sandbox: what one input allocates it frees, as the leak check expects.
std::string inDebian(const Call& call) {
    std::string why;
    const reference::LuaApi* api = reference::debian(why);
    if (api == nullptr) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::abort();
    }
    lua_State* state = api->newstate();
    api->openlibs(state);
    std::string out = reference::runChunk(*api, state, call.chunk, call.arguments, 5);
    api->close(state);
    return out;
}

std::string shown(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            out += c;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
        }
    }
    return out;
}

[[noreturn]] void differ(const Call& call, const std::string& ours, const std::string& theirs) {
    std::fprintf(stderr, "chunk:\n%s", call.chunk);
    for (const Argument& a : call.arguments) {
        std::fprintf(stderr, "argument: kind %d integer %lld number %a text \"%s\"\n",
                     static_cast<int>(a.kind), a.integer, a.number, shown(a.text).c_str());
    }
    std::fprintf(stderr, "ours:   %s\ntheirs: %s\n", shown(ours).c_str(), shown(theirs).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Call call;
    if (!decode(data, size, call)) {
        return 0;
    }
    const double work = workOf(call);
    if (work > mostWork) {
        return 0;
    }
    const std::string ours = reference::runInSandbox(call.chunk, call.arguments, 5);
    if (ours.compare(0, 7, "failed ") == 0) {
        const bool limit = ours.find("instruction limit reached") != std::string::npos ||
                           ours.find("time limit reached") != std::string::npos;
        if (!limit || work <= farBelow) {
            differ(call, ours, "(not asked)");
        }
        return 0;
    }
    const std::string theirs = inDebian(call);
    if (ours != theirs) {
        differ(call, ours, theirs);
    }
    return 0;
}
