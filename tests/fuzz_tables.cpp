// The script's own table functions against Debian's liblua5.4. The bytes
// choose a call: the function, a short list (integers, floats, strings and
// holes; a plain table, one reached through metamethods, or no table at
// all), and its other arguments, extreme integers among them. The call runs
// in a script's sandbox and in Debian's library; where what it returns, the
// list it leaves or the error it raises differ, both are printed and the
// run aborts. A call that reaches the sandbox's instruction limit is not
// compared: Lua's own would run on where ours stops.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "reference_lua.h"
#include "script/budget.h"

namespace {

using reference::Argument;
using Integer = reference::Integer;

class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    std::uint8_t next() { return at < size ? data[at++] : 0; }
    unsigned below(unsigned n) { return next() % n; }

  private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

constexpr Integer most = std::numeric_limits<Integer>::max();
constexpr Integer least = std::numeric_limits<Integer>::min();

// Where positions and counts go wrong: the ends of the integers, of int,
// of the stack Lua allows, of a double's exact integers.
const Integer extremes[] = {most,        most - 1,         most - 2,   least,
                            least + 1,   least + 2,        2147483647, 2147483648,
                            -2147483647, -2147483648,      4294967296, 999999,
                            1000000,     9007199254740992, most / 2,   least / 2};

Integer integer(Bytes& in) {
    const std::uint8_t tag = in.next();
    if (tag < 160) {
        return static_cast<Integer>(tag % 24) - 4;
    }
    if (tag < 240) {
        return extremes[tag % std::size(extremes)];
    }
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
        bits = bits << 8 | in.next();
    }
    return static_cast<Integer>(bits);
}

std::string text(Bytes& in) {
    static const char* const words[] = {"",  "a",   "b",    "ab",  "B", "10",
                                        "9", " 3 ", "0x10", "1e1", ","};
    if (in.below(4) != 0) {
        return words[in.below(std::size(words))];
    }
    std::string s;
    for (unsigned n = in.below(4); n > 0; --n) {
        s += static_cast<char>(in.next());
    }
    return s;
}

// A value for an argument: mostly an integer, else what a position or a
// separator may also be given.
Argument argument(Bytes& in) {
    switch (in.below(10)) {
        case 0:
            return {};
        case 1: {
            static const double numbers[] = {1.5, 2.0, -0.0, 1e300, -1e300, 9.2233720368547758e18};
            Argument a;
            a.kind = Argument::Kind::number;
            a.number = numbers[in.below(std::size(numbers))];
            return a;
        }
        case 2:
            return Argument::of(text(in));
        case 3: {
            Argument a;
            a.kind = Argument::Kind::boolean;
            a.integer = in.below(2);
            return a;
        }
        default:
            return Argument::of(integer(in));
    }
}

std::string literal(Integer i) {
    return i == least ? "math.mininteger" : std::to_string(i);
}

std::string literal(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        out += "\\" + std::to_string(static_cast<unsigned char>(c));
    }
    return out + "\"";
}

// An element of the list: any kind, holes included, or for a sort all of
// one kind (integers, or strings) so that its order is total and equal
// elements cannot be told apart.
std::string element(Bytes& in, int sortKind) {
    if (sortKind == 1) {
        return literal(integer(in));
    }
    if (sortKind == 2) {
        return literal(text(in));
    }
    switch (in.below(8)) {
        case 0:
            return "nil";
        case 1:
            return in.below(2) != 0 ? "1.5" : "-0.0";
        case 2:
        case 3:
            return literal(text(in));
        default:
            return literal(integer(in));
    }
}

// What the call returns and the lists it leaves, in the same words from
// both states: integer keys in order, values with their types.
const char* const prelude = R"(
local function show(v)
  if type(v) == 'string' then return string.format('%q', v) end
  return math.type(v) == 'float' and string.format('%a', v) or tostring(v)
end
local function dump(t)
  if type(t) ~= 'table' then return type(t) end
  local keys = {}
  for k in pairs(t) do
    keys[#keys + 1] = k
    if #keys > 64 then return 'many' end
  end
  for i = 2, #keys do
    local k, j = keys[i], i - 1
    while j > 0 and keys[j] > k do keys[j + 1] = keys[j] j = j - 1 end
    keys[j + 1] = k
  end
  local s = ''
  for i = 1, #keys do s = s .. keys[i] .. '=' .. show(rawget(t, keys[i])) .. ' ' end
  return s
end
)";

struct Call {
    std::string chunk;
    std::vector<Argument> arguments;
};

// The list, as `t`; `back` holds its elements.
std::string list(Bytes& in, int sortKind) {
    const unsigned size = in.below(13);
    std::string elements;
    for (unsigned i = 0; i < size; ++i) {
        elements += (i > 0 ? ", " : "") + element(in, sortKind);
    }
    const unsigned kind = in.below(16);
    if (kind < 10) {
        return "local back = {" + elements + "} local t = back\n";
    }
    if (kind < 14) {
        // A sort is given no length past its elements: a nil's comparison
        // would fail with a message that depends on the order compared in.
        const Integer length = sortKind != 0 ? static_cast<Integer>(in.below(size + 3)) - 2
                                             : static_cast<Integer>(in.below(25)) - 4;
        return "local back = {" + elements +
               "} local t = setmetatable({}, {__index = back, __newindex = back, __len = "
               "function() return " +
               std::to_string(length) + " end})\n";
    }
    return kind == 14 ? "local back, t = nil, 'abc'\n" : "local back, t = nil, nil\n";
}

// What is called: the call's text, its count of arguments from the
// chunk's own (...), and for move the table it moves into, if another.
struct Invocation {
    std::string text;
    unsigned arguments = 0;
    std::string destination;
    bool nilLast = false;  // the last argument nil: move's destination, the list itself
};

Invocation plain(std::string text, unsigned arguments = 0) {
    Invocation called;
    called.text = std::move(text);
    called.arguments = arguments;
    return called;
}

Invocation move(Bytes& in) {
    static const char* const tables[] = {"t", "{}", "{9, 8, 7}"};
    const unsigned choice = in.below(6);  // none, nil, another value, or a table
    Invocation called = plain("table.move(t, ...)", choice == 0 ? 3 : 4);
    called.nilLast = choice == 1;
    if (choice >= 3) {
        called = plain("table.move(t, f, e, p, u)", 3);
        called.destination = tables[choice - 3];
    }
    return called;
}

Invocation invocation(Bytes& in, unsigned function) {
    switch (function) {
        case 0:
            return plain("table.insert(t, ...)", in.below(8) == 0 ? in.below(4) : 1 + in.below(2));
        case 1:
            return plain("table.remove(t, ...)", in.below(3));
        case 2:
            return move(in);
        case 3:
            return plain("table.concat(t, ...)", in.below(4));
        case 4:
            return plain("table.unpack(t, ...)", in.below(3));
        default: {
            static const char* const comparators[] = {"", ", nil",
                                                      ", function(a, b) return a > b end",
                                                      ", function(a, b) return a < b end", ", 1"};
            return plain(std::string("table.sort(t") +
                         comparators[in.below(std::size(comparators))] + ")");
        }
    }
}

Call call(Bytes& in) {
    Call c;
    const unsigned function = in.below(6);
    const int sortKind = function == 5 ? 1 + static_cast<int>(in.below(2)) : 0;
    c.chunk = prelude + list(in, sortKind);
    const Invocation called = invocation(in, function);
    for (unsigned i = 0; i < called.arguments; ++i) {
        c.arguments.push_back(argument(in));
    }
    if (called.nilLast) {
        c.arguments.back() = Argument{};
    }
    std::string dumped = "dump(back), ";
    if (!called.destination.empty()) {
        c.chunk += "local f, e, p = ...\nlocal u = " + called.destination + "\n";
        dumped += "dump(u), ";
    }
    c.chunk += "local function after(...) return " + dumped + "... end\nreturn after(" +
               called.text + ")\n";
    return c;
}

void print(const Call& c) {
    std::fprintf(stderr, "%s\narguments:", c.chunk.c_str());
    for (const Argument& a : c.arguments) {
        switch (a.kind) {
            case Argument::Kind::nil:
                std::fprintf(stderr, " nil");
                break;
            case Argument::Kind::integer:
                std::fprintf(stderr, " %lld", a.integer);
                break;
            case Argument::Kind::number:
                std::fprintf(stderr, " %a", a.number);
                break;
            case Argument::Kind::string:
                std::fprintf(stderr, " %s", literal(a.text).c_str());
                break;
            case Argument::Kind::boolean:
                std::fprintf(stderr, " %s", a.integer != 0 ? "true" : "false");
                break;
        }
    }
    std::fprintf(stderr, "\n");
}

const reference::LuaApi& debian() {
    std::string why;
    const reference::LuaApi* lua = reference::debian(why);
    if (lua == nullptr) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::abort();
    }
    return *lua;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    const Call c = call(in);
    // Room for tens of thousands of elements' work: every call short of
    // the extremes, which then stop at once.
    const script::Budget budget{200'000, 64u << 20, std::chrono::seconds(20)};
    const std::string ours =
        reference::runInSandbox(c.chunk, c.arguments.data(), c.arguments.size(), budget);
    if (ours.rfind("failed ", 0) == 0 &&
        ours.find("instruction limit reached") != std::string::npos) {
        return 0;
    }
    // A state of its own for each input, as ours has.
    lua_State* state = debian().newstate();
    debian().openlibs(state);
    const std::string theirs = reference::asTheBuiltLuaSays(
        reference::runChunk(debian(), state, c.chunk, c.arguments.data(), c.arguments.size()));
    debian().close(state);
    if (ours != theirs) {
        print(c);
        std::fprintf(stderr, "ours:   %s\nDebian: %s\n", ours.c_str(), theirs.c_str());
        std::abort();
    }
    return 0;
}
