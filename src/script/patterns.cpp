// string.find, match, gmatch and gsub with Lua 5.4's results and errors,
// their work counted against the call's budget before it is done: a
// pattern can make a match backtrack for ever where no instruction counts.
//
// A pattern is compiled once a call (once for a gmatch's iterator) into
// items, each class a set of 256 bits, so that every try of an item costs
// the same; a machine with a stack of its own runs them where Lua's matcher
// calls itself. Lua reads a pattern only as far as a match gets, so a
// malformed part compiles to an item that fails the match when it is
// reached, as Lua's does there.
//
// What the work costs: a try of one item at one position, each character a
// repetition takes or %b walks over, and each byte of the pattern compiled,
// an instruction; each byte a plain find looks at, a back reference
// compares or a result is given, a sixteenth of one.

#include "script/lua_api.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "script/budget.h"
#include "script/sandbox.h"

namespace script {

namespace {

using Position = std::size_t;
constexpr Position noMatch = ~Position{0};

// Lua's bounds: its matcher nests at most this deep (the call for each
// start counted), and a pattern has at most this many captures.
constexpr int deepest = 200;
constexpr int mostCaptures = 32;

// ---------------------------------------------------------------------------
// The work of one call, in sixteenths of an instruction. An allowance of the
// budget is counted down here, and what was used is spent when it runs out
// (which raises the limit's error before the work that would pass it) and
// when the call ends or calls out.

class Meter {
  public:
    static constexpr std::int64_t perStep = bytesPerInstruction;

    explicit Meter(lua_State* state) : lua(state) {}
    void step() { charge(perStep); }
    void steps(std::size_t n) { charge(static_cast<std::int64_t>(n) * perStep); }
    void bytes(std::size_t n) { charge(static_cast<std::int64_t>(n)); }
    // How many bytes may be looked at now without passing the budget: at least one.
    std::int64_t room() {
        if (credit <= 0) {
            reconcile();
        }
        return credit;
    }
    // Spends what was used, rounded up.
    void settle() {
        const std::int64_t units = owed();
        granted = credit = carried = 0;
        spend(lua, (units + perStep - 1) / perStep);
    }

  private:
    // Instructions taken from the budget at a time.
    static constexpr std::int64_t allowance = 1024;

    void charge(std::int64_t units) {
        credit -= units;
        if (credit < 0) {
            reconcile();
        }
    }
    std::int64_t owed() const { return granted - credit + carried; }
    void reconcile() {
        const std::int64_t units = owed();
        granted = credit = 0;
        carried = units % perStep;
        spend(lua, units / perStep);
        const std::int64_t more = std::min(left(lua), allowance) * perStep - carried;
        if (more <= 0) {
            spend(lua, 1);  // nothing is left: the limit is reached here
        }
        granted = credit = more;
    }

    lua_State* lua;
    std::int64_t granted = 0;  // the allowance, in units
    std::int64_t credit = 0;   // what is left of it; below 0 when a charge passes it
    std::int64_t carried = 0;  // used but less than an instruction, not yet spent
};

// ---------------------------------------------------------------------------
// Character classes, as the C locale has them.

struct CharSet {
    std::uint64_t words[4];

    constexpr bool has(unsigned char c) const { return ((words[c >> 6] >> (c & 63)) & 1) != 0; }
    constexpr void add(unsigned char c) { words[c >> 6] |= std::uint64_t{1} << (c & 63); }
    constexpr void addRange(unsigned char low, unsigned char high) {
        for (int word = 0; word < 4; ++word) {
            const int from = std::max<int>(low, word * 64);
            const int to = std::min<int>(high, word * 64 + 63);
            if (from <= to) {
                const int width = to - from + 1;
                const std::uint64_t ones =
                    width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
                words[word] |= ones << (from - word * 64);
            }
        }
    }
    constexpr void merge(const CharSet& other) {
        for (int word = 0; word < 4; ++word) {
            words[word] |= other.words[word];
        }
    }
    constexpr void invert() {
        words[0] = ~words[0];
        words[1] = ~words[1];
        words[2] = ~words[2];
        words[3] = ~words[3];
    }
    bool operator==(const CharSet& other) const {
        return std::memcmp(words, other.words, sizeof words) == 0;
    }
};

constexpr bool isUpper(int c) {
    return c >= 'A' && c <= 'Z';
}
constexpr bool isLower(int c) {
    return c >= 'a' && c <= 'z';
}
constexpr bool isDigit(int c) {
    return c >= '0' && c <= '9';
}
constexpr bool isGraphic(int c) {
    return c > ' ' && c < 127;
}

// Whether byte c is in the class that lower-case `letter` names; `named`
// tells whether it names one.
constexpr bool inClass(char letter, int c, bool& named) {
    named = true;
    const bool alpha = isUpper(c) || isLower(c);
    switch (letter) {
        case 'a':
            return alpha;
        case 'c':
            return c < ' ' || c == 127;
        case 'd':
            return isDigit(c);
        case 'g':
            return isGraphic(c);
        case 'l':
            return isLower(c);
        case 'p':
            return isGraphic(c) && !alpha && !isDigit(c);
        case 's':
            return c == ' ' || (c >= '\t' && c <= '\r');
        case 'u':
            return isUpper(c);
        case 'w':
            return alpha || isDigit(c);
        case 'x':
            return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        case 'z':  // not in the manual any more, but Lua 5.4 still has it
            return c == 0;
        default:
            named = false;
            return false;
    }
}

struct Classes {
    CharSet sets[26];
    bool named[26];
};

constexpr Classes makeClasses() {
    Classes made{};
    for (int letter = 0; letter < 26; ++letter) {
        for (int c = 0; c < 256; ++c) {
            bool named = false;
            if (inClass(static_cast<char>('a' + letter), c, named)) {
                made.sets[letter].add(static_cast<unsigned char>(c));
            }
            made.named[letter] = named;
        }
    }
    return made;
}

constexpr Classes classes = makeClasses();

// What "%x" stands for, in a pattern or in a set: the class that x's letter
// names (its complement for a capital), or else x itself.
CharSet escaped(unsigned char x) {
    const int lower = isUpper(x) ? x - 'A' + 'a' : x;
    CharSet set{};
    if (isLower(lower) && classes.named[lower - 'a']) {
        set = classes.sets[lower - 'a'];
        if (isUpper(x)) {
            set.invert();
        }
    } else {
        set.add(x);
    }
    return set;
}

// ---------------------------------------------------------------------------
// A compiled pattern: items in a row, as a match meets them.

enum class Op : std::uint8_t {
    end,            // the pattern has matched
    single,         // a character of a class, repeated as the item says
    capture,        // "(": a capture starts
    position,       // "()": the position is captured
    close,          // ")": the innermost open capture ends
    balance,        // %bxy
    frontier,       // %f[set]
    backReference,  // %1 to %9
    endAnchor,      // "$" last
    fault,          // the pattern is malformed here
};

enum class Repeat : std::uint8_t { once, optional, greedy, some, fewest };  // "", ?, *, +, -

enum class Fault : std::uint8_t {
    endsWithEscape,
    missingBracket,
    balanceArguments,
    frontierBracket,
    captureIndex,
    patternCapture,
    tooManyCaptures,
};

struct Item {
    Op op;
    Repeat repeat;
    std::uint8_t first;   // a capture's number, %b's opening character, a fault
    std::uint8_t second;  // %b's closing character, the digit of a bad capture index
    std::uint32_t set;    // the class of a single or a frontier
};

struct Program {
    const Item* items;
    const CharSet* sets;
    int captures;  // that a match has
};

// Where a compiler writes: so many items and sets fit; it counts on past
// them, so that a second pass can be given room for all.
struct Storage {
    Item* items;
    std::size_t itemRoom;
    CharSet* sets;
    std::size_t setRoom;
};

struct Counts {
    std::size_t items;
    std::size_t sets;
    int captures;
};

// Reads a pattern as Lua's matcher does, item by item, up to its end or its
// first malformed part.
class Compiler {
  public:
    Compiler(const char* pattern, std::size_t length, const Storage& storage)
        : text(reinterpret_cast<const unsigned char*>(pattern)), size(length), out(storage) {}
    Counts run() {
        while (next()) {
        }
        return {itemCount, setCount, started};
    }

  private:
    bool next();
    bool startCapture();
    bool closeCapture();
    bool balance();
    bool frontier();
    bool backReference();
    bool single();
    bool classEnd(std::size_t from, std::size_t& end);
    CharSet classAt(std::size_t from, std::size_t end) const;
    CharSet bracket(std::size_t opening, std::size_t closing) const;
    std::uint32_t intern(const CharSet& set);
    void emit(Op op, Repeat repeat, int first, int second, std::uint32_t set);
    bool fault(Fault why, int digit = 0) {
        emit(Op::fault, Repeat::once, static_cast<int>(why), digit, 0);
        return false;
    }

    const unsigned char* text;
    std::size_t size;
    std::size_t at = 0;
    Storage out;
    std::size_t itemCount = 0;
    std::size_t setCount = 0;
    int started = 0;         // captures started before `at`
    std::uint32_t open = 0;  // those of them not yet closed, a bit each
    // The last sets made (set i at i % remembered), so that a class met
    // again soon is kept once: a pattern's classes are mostly few.
    static constexpr std::size_t remembered = 4;
    CharSet recent[remembered] = {};
};

bool Compiler::next() {
    if (at == size) {
        emit(Op::end, Repeat::once, 0, 0, 0);
        return false;
    }
    switch (text[at]) {
        case '(':
            return startCapture();
        case ')':
            return closeCapture();
        case '$':
            if (at + 1 == size) {
                emit(Op::endAnchor, Repeat::once, 0, 0, 0);
                ++at;
                return true;
            }
            break;
        case '%':
            if (at + 1 < size && text[at + 1] == 'b') {
                return balance();
            }
            if (at + 1 < size && text[at + 1] == 'f') {
                return frontier();
            }
            if (at + 1 < size && isDigit(text[at + 1])) {
                return backReference();
            }
            break;
        default:
            break;
    }
    return single();
}

bool Compiler::startCapture() {
    if (started == mostCaptures) {
        return fault(Fault::tooManyCaptures);
    }
    const bool position = at + 1 < size && text[at + 1] == ')';
    emit(position ? Op::position : Op::capture, Repeat::once, started, 0, 0);
    if (!position) {
        open |= std::uint32_t{1} << started;
    }
    ++started;
    at += position ? 2 : 1;
    return true;
}

bool Compiler::closeCapture() {
    int innermost = started - 1;
    while (innermost >= 0 && ((open >> innermost) & 1) == 0) {
        --innermost;
    }
    if (innermost < 0) {
        return fault(Fault::patternCapture);
    }
    open &= ~(std::uint32_t{1} << innermost);
    emit(Op::close, Repeat::once, innermost, 0, 0);
    ++at;
    return true;
}

bool Compiler::balance() {
    if (at + 4 > size) {
        return fault(Fault::balanceArguments);
    }
    emit(Op::balance, Repeat::once, text[at + 2], text[at + 3], 0);
    at += 4;
    return true;
}

bool Compiler::frontier() {
    const std::size_t from = at + 2;
    if (from >= size || text[from] != '[') {
        return fault(Fault::frontierBracket);
    }
    std::size_t end = 0;
    if (!classEnd(from, end)) {
        return false;
    }
    emit(Op::frontier, Repeat::once, 0, 0, intern(bracket(from, end - 1)));
    at = end;
    return true;
}

bool Compiler::backReference() {
    const int digit = text[at + 1] - '0';
    const int index = digit - 1;
    if (index < 0 || index >= started || ((open >> index) & 1) != 0) {
        return fault(Fault::captureIndex, digit);
    }
    emit(Op::backReference, Repeat::once, index, 0, 0);
    at += 2;
    return true;
}

bool Compiler::single() {
    std::size_t end = 0;
    if (!classEnd(at, end)) {
        return false;
    }
    Repeat repeat = Repeat::once;
    if (end < size) {
        switch (text[end]) {
            case '?':
                repeat = Repeat::optional;
                break;
            case '*':
                repeat = Repeat::greedy;
                break;
            case '+':
                repeat = Repeat::some;
                break;
            case '-':
                repeat = Repeat::fewest;
                break;
            default:
                break;
        }
    }
    emit(Op::single, repeat, 0, 0, intern(classAt(at, end)));
    at = end + (repeat == Repeat::once ? 0 : 1);
    return true;
}

// Where the class at `from` ends, as Lua finds it: a set's first character
// (after a '^') is in it even when it is a ']', and a '%' takes the next.
bool Compiler::classEnd(std::size_t from, std::size_t& end) {
    std::size_t i = from + 1;
    if (text[from] == '%') {
        if (i == size) {
            return fault(Fault::endsWithEscape);
        }
        end = i + 1;
        return true;
    }
    if (text[from] == '[') {
        if (i < size && text[i] == '^') {
            ++i;
        }
        do {
            if (i == size) {
                return fault(Fault::missingBracket);
            }
            const bool quoted = text[i] == '%';
            ++i;
            if (quoted && i < size) {
                ++i;
            }
        } while (i == size || text[i] != ']');
        end = i + 1;
        return true;
    }
    end = i;
    return true;
}

CharSet Compiler::classAt(std::size_t from, std::size_t end) const {
    CharSet set{};
    switch (text[from]) {
        case '.':
            set.invert();
            return set;
        case '%':
            return escaped(text[from + 1]);
        case '[':
            return bracket(from, end - 1);
        default:
            set.add(text[from]);
            return set;
    }
}

// The set between `open`'s '[' and `close`'s ']': a '-' between two of its
// characters (not last) makes a range, and "%x" stands for what it does
// outside a set.
CharSet Compiler::bracket(std::size_t opening, std::size_t closing) const {
    CharSet set{};
    std::size_t i = opening;
    const bool complement = text[i + 1] == '^';
    if (complement) {
        ++i;
    }
    while (++i < closing) {
        if (text[i] == '%') {
            ++i;
            set.merge(escaped(text[i]));
        } else if (text[i + 1] == '-' && i + 2 < closing) {
            set.addRange(text[i], text[i + 2]);
            i += 2;
        } else {
            set.add(text[i]);
        }
    }
    if (complement) {
        set.invert();
    }
    return set;
}

std::uint32_t Compiler::intern(const CharSet& set) {
    const std::size_t oldest = setCount < remembered ? 0 : setCount - remembered;
    for (std::size_t i = setCount; i > oldest; --i) {
        if (recent[(i - 1) % remembered] == set) {
            return static_cast<std::uint32_t>(i - 1);
        }
    }
    const std::size_t index = setCount++;
    if (index < out.setRoom) {
        out.sets[index] = set;
    }
    recent[index % remembered] = set;
    return static_cast<std::uint32_t>(index);
}

void Compiler::emit(Op op, Repeat repeat, int first, int second, std::uint32_t set) {
    if (itemCount < out.itemRoom) {
        out.items[itemCount] = {op, repeat, static_cast<std::uint8_t>(first),
                                static_cast<std::uint8_t>(second), set};
    }
    ++itemCount;
}

// A short pattern compiles into room on the C stack; a longer one into a
// userdata, which Lua's memory and its collector account for.
struct LocalRoom {
    Item items[40];
    CharSet sets[12];
};

Storage storageOf(LocalRoom& room) {
    return {room.items, sizeof room.items / sizeof room.items[0], room.sets,
            sizeof room.sets / sizeof room.sets[0]};
}

// A block of `header` bytes and then room for `counts`' sets and items.
Storage carve(void* block, std::size_t header, const Counts& counts) {
    auto* sets = reinterpret_cast<CharSet*>(static_cast<char*>(block) + header);
    return {reinterpret_cast<Item*>(sets + counts.sets), counts.items, sets, counts.sets};
}

std::size_t blockSize(std::size_t header, const Counts& counts) {
    return header + counts.sets * sizeof(CharSet) + counts.items * sizeof(Item);
}

// Compiles `pattern` into `room` or, when it needs more or `header` is not
// 0, into a userdata of `header` bytes more than it needs, left on the stack.
Program compile(lua_State* lua, const char* pattern, std::size_t size, LocalRoom& room,
                std::size_t header, Meter& meter) {
    meter.steps(size + 1);
    const Counts counts = Compiler(pattern, size, storageOf(room)).run();
    const bool fits = counts.items <= sizeof room.items / sizeof room.items[0] &&
                      counts.sets <= sizeof room.sets / sizeof room.sets[0];
    if (fits && header == 0) {
        return {room.items, room.sets, counts.captures};
    }
    void* block = lua_newuserdatauv(lua, blockSize(header, counts), 0);
    const Storage storage = carve(block, header, counts);
    if (fits) {
        std::copy(room.sets, room.sets + counts.sets, storage.sets);
        std::copy(room.items, room.items + counts.items, storage.items);
    } else {
        meter.steps(size + 1);
        Compiler(pattern, size, storage).run();
    }
    return {storage.items, storage.sets, counts.captures};
}

// ---------------------------------------------------------------------------
// The matcher.

constexpr std::ptrdiff_t unfinished = -1;  // a capture's length while it is open
constexpr std::ptrdiff_t positionOnly = -2;

struct Capture {
    Position start;
    std::ptrdiff_t length;
};

void raiseFault(lua_State* lua, const Item& item) {
    switch (static_cast<Fault>(item.first)) {
        case Fault::endsWithEscape:
            luaL_error(lua, "malformed pattern (ends with '%%')");
            break;
        case Fault::missingBracket:
            luaL_error(lua, "malformed pattern (missing ']')");
            break;
        case Fault::balanceArguments:
            luaL_error(lua, "malformed pattern (missing arguments to '%%b')");
            break;
        case Fault::frontierBracket:
            luaL_error(lua, "missing '[' after '%%f' in pattern");
            break;
        case Fault::captureIndex:
            luaL_error(lua, "invalid capture index %%%d", static_cast<int>(item.second));
            break;
        case Fault::patternCapture:
            luaL_error(lua, "invalid pattern capture");
            break;
        case Fault::tooManyCaptures:
            luaL_error(lua, "too many captures");
            break;
    }
}

// Runs a program at one start after another. Where Lua's matcher calls
// itself (a capture, a repetition that may give back), a frame is pushed,
// to be resumed when what follows fails; Lua's limit on that nesting holds.
class Matcher {
  public:
    // cppcheck-suppress uninitMemberVar ; frames and captures are written before they are read
    Matcher(lua_State* state, const Program& compiled, const char* text, Position length,
            Meter& counter)
        : lua(state),
          program(compiled),
          subject(reinterpret_cast<const unsigned char*>(text)),
          size(length),
          meter(counter) {}

    // Where a match that starts at `start` ends, or noMatch.
    Position matchAt(Position start) {
        depth = 0;
        Position at = start;
        std::uint32_t pc = 0;
        for (;;) {
            meter.step();
            const Item& item = program.items[pc];
            if (item.op == Op::end) {
                return at;
            }
            if (!tryItem(item, at, pc) && !backtrack(at, pc)) {
                return noMatch;
            }
        }
    }

    int captureCount() const { return program.captures; }
    const Capture& capture(int i) const { return captures[i]; }
    const char* text() const { return reinterpret_cast<const char*>(subject); }

  private:
    enum class Resume : std::uint8_t { capture, optional, greedy, fewest };
    struct Frame {
        std::uint32_t item;
        Resume resume;
        Position position;
        Position count;  // characters a greedy repetition still holds
    };

    bool tryItem(const Item& item, Position& at, std::uint32_t& pc);
    bool trySingle(const Item& item, Position& at, std::uint32_t& pc);
    bool backtrack(Position& at, std::uint32_t& pc);
    void nest(Resume resume, std::uint32_t item, Position position, Position count);
    bool inClass(std::uint32_t item, Position at) const {
        return at < size && program.sets[program.items[item].set].has(subject[at]);
    }
    Position balanced(const Item& item, Position at);
    bool atFrontier(const Item& item, Position at) const;
    bool repeats(const Item& item, Position& at);

    lua_State* lua;
    Program program;
    const unsigned char* subject;
    Position size;
    Meter& meter;
    int depth = 0;
    Frame frames[deepest - 1];  // the call for the start is the first level
    Capture captures[mostCaptures];
};

bool Matcher::tryItem(const Item& item, Position& at, std::uint32_t& pc) {
    switch (item.op) {
        case Op::single:
            return trySingle(item, at, pc);
        case Op::capture:
        case Op::position:
            captures[item.first] = {at, item.op == Op::capture ? unfinished : positionOnly};
            nest(Resume::capture, pc, at, 0);
            break;
        case Op::close:
            captures[item.first].length =
                static_cast<std::ptrdiff_t>(at - captures[item.first].start);
            nest(Resume::capture, pc, at, 0);
            break;
        case Op::balance:
            at = balanced(item, at);
            if (at == noMatch) {
                return false;
            }
            break;
        case Op::frontier:
            if (!atFrontier(item, at)) {
                return false;
            }
            break;
        case Op::backReference:
            if (!repeats(item, at)) {
                return false;
            }
            break;
        case Op::endAnchor:
            if (at != size) {
                return false;
            }
            break;
        case Op::fault:
            meter.settle();
            raiseFault(lua, item);
            return false;
        case Op::end:  // the caller's
            return false;
    }
    ++pc;
    return true;
}

bool Matcher::trySingle(const Item& item, Position& at, std::uint32_t& pc) {
    const CharSet& set = program.sets[item.set];
    const bool one = at < size && set.has(subject[at]);
    switch (item.repeat) {
        case Repeat::once:
            if (!one) {
                return false;
            }
            ++at;
            break;
        case Repeat::optional:
            if (one) {
                nest(Resume::optional, pc, at, 0);
                ++at;
            }
            break;
        case Repeat::greedy:
        case Repeat::some: {
            if (!one) {
                if (item.repeat == Repeat::some) {
                    return false;
                }
                break;
            }
            const Position from = item.repeat == Repeat::greedy ? at : at + 1;
            Position count = 0;
            for (;;) {
                meter.step();
                if (from + count == size || !set.has(subject[from + count])) {
                    break;
                }
                ++count;
            }
            nest(Resume::greedy, pc, from, count);
            at = from + count;
            break;
        }
        case Repeat::fewest:
            if (one) {
                nest(Resume::fewest, pc, at, 0);
            }
            break;
    }
    ++pc;
    return true;
}

// Back to the last frame that has another way on; false when none has.
bool Matcher::backtrack(Position& at, std::uint32_t& pc) {
    while (depth > 0) {
        Frame& frame = frames[depth - 1];
        switch (frame.resume) {
            case Resume::capture:
                break;
            case Resume::optional:  // on without the character, at the level below
                --depth;
                at = frame.position;
                pc = frame.item + 1;
                return true;
            case Resume::greedy:  // one character fewer
                if (frame.count > 0) {
                    --frame.count;
                    at = frame.position + frame.count;
                    pc = frame.item + 1;
                    return true;
                }
                break;
            case Resume::fewest:  // one character more
                meter.step();
                if (inClass(frame.item, frame.position)) {
                    at = ++frame.position;
                    pc = frame.item + 1;
                    return true;
                }
                break;
        }
        --depth;
    }
    return false;
}

void Matcher::nest(Resume resume, std::uint32_t item, Position position, Position count) {
    if (depth == deepest - 1) {
        meter.settle();
        luaL_error(lua, "pattern too complex");
        return;
    }
    frames[depth++] = {item, resume, position, count};
}

Position Matcher::balanced(const Item& item, Position at) {
    if (at >= size || subject[at] != item.first) {
        return noMatch;
    }
    std::size_t open = 1;
    for (Position i = at + 1; i < size; ++i) {
        meter.step();
        if (subject[i] == item.second) {
            if (--open == 0) {
                return i + 1;
            }
        } else if (subject[i] == item.first) {
            ++open;
        }
    }
    return noMatch;
}

// Either end of the subject counts as a '\0'.
bool Matcher::atFrontier(const Item& item, Position at) const {
    const CharSet& set = program.sets[item.set];
    const unsigned char before = at == 0 ? 0 : subject[at - 1];
    const unsigned char here = at < size ? subject[at] : 0;
    return !set.has(before) && set.has(here);
}

bool Matcher::repeats(const Item& item, Position& at) {
    const Capture& captured = captures[item.first];
    if (captured.length < 0) {
        return false;  // a position, which Lua compares as a length no subject has
    }
    const auto length = static_cast<Position>(captured.length);
    if (size - at < length) {
        return false;
    }
    meter.bytes(length);
    if (std::memcmp(subject + captured.start, subject + at, length) != 0) {
        return false;
    }
    at += length;
    return true;
}

// ---------------------------------------------------------------------------
// Results.

// Capture i of the match [start, end) onto the stack: its text, its
// position, or, for a pattern without captures, the whole match.
void pushCapture(lua_State* lua, const Matcher& matcher, int i, Position start, Position end,
                 Meter& meter) {
    if (i >= matcher.captureCount()) {
        meter.bytes(end - start);
        lua_pushlstring(lua, matcher.text() + start, end - start);
        return;
    }
    const Capture& captured = matcher.capture(i);
    if (captured.length == unfinished) {
        meter.settle();
        luaL_error(lua, "unfinished capture");
    } else if (captured.length == positionOnly) {
        lua_pushinteger(lua, static_cast<lua_Integer>(captured.start) + 1);
    } else {
        const auto length = static_cast<std::size_t>(captured.length);
        meter.bytes(length);
        lua_pushlstring(lua, matcher.text() + captured.start, length);
    }
}

int pushCaptures(lua_State* lua, const Matcher& matcher, Position start, Position end,
                 bool wholeWhenNone, Meter& meter) {
    const int count = matcher.captureCount() == 0 && wholeWhenNone ? 1 : matcher.captureCount();
    luaL_checkstack(lua, count, "too many captures");
    for (int i = 0; i < count; ++i) {
        pushCapture(lua, matcher, i, start, end, meter);
    }
    return count;
}

// An init argument as an offset from 0: a negative one counts from the end,
// and one before the start is the start; one past the end stays past it.
Position startOf(lua_State* lua, int argument, std::size_t size) {
    const lua_Integer init = luaL_optinteger(lua, argument, 1);
    if (init > 0) {
        return static_cast<Position>(init) - 1;
    }
    if (init == 0 || init < -static_cast<lua_Integer>(size)) {
        return 0;
    }
    return size - static_cast<Position>(-init);
}

// ---------------------------------------------------------------------------
// find and match.

constexpr CharSet makeSpecials() {
    CharSet set{};
    const char magic[] = "^$*+?.([%-";
    for (std::size_t i = 0; i + 1 < sizeof magic; ++i) {
        set.add(static_cast<unsigned char>(magic[i]));
    }
    return set;
}

// A pattern with none of these characters is found as it is.
constexpr CharSet specials = makeSpecials();

bool plainText(const char* pattern, std::size_t size, Meter& meter) {
    meter.bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        if (specials.has(static_cast<unsigned char>(pattern[i]))) {
            return false;
        }
    }
    return true;
}

// Where `needle` first is in `haystack` from `from` on, or noMatch; memchr
// looks at no more bytes at a time than the budget has room for.
Position plainFind(const char* haystack, std::size_t size, Position from, const char* needle,
                   std::size_t length, Meter& meter) {
    if (length == 0) {
        return from;
    }
    if (length > size - from) {
        return noMatch;
    }
    const Position last = size - length;
    Position at = from;
    while (at <= last) {
        const auto window = static_cast<std::size_t>(
            std::min(meter.room(), static_cast<std::int64_t>(last - at + 1)));
        const void* hit = std::memchr(haystack + at, needle[0], window);
        if (hit == nullptr) {
            meter.bytes(window);
            at += window;
            continue;
        }
        const auto found = static_cast<Position>(static_cast<const char*>(hit) - haystack);
        meter.bytes(found - at + length);
        if (std::memcmp(haystack + found + 1, needle + 1, length - 1) == 0) {
            return found;
        }
        at = found + 1;
    }
    return noMatch;
}

int plainResult(lua_State* lua, Position found, std::size_t length) {
    if (found == noMatch) {
        lua_pushnil(lua);
        return 1;
    }
    lua_pushinteger(lua, static_cast<lua_Integer>(found) + 1);
    lua_pushinteger(lua, static_cast<lua_Integer>(found) + static_cast<lua_Integer>(length));
    return 2;
}

int findOrMatch(lua_State* lua, bool find) {
    std::size_t size = 0;
    std::size_t patternSize = 0;
    const char* subject = luaL_checklstring(lua, 1, &size);
    const char* pattern = luaL_checklstring(lua, 2, &patternSize);
    const Position init = startOf(lua, 3, size);
    if (init > size) {
        lua_pushnil(lua);
        return 1;
    }
    Meter meter(lua);
    if (find && (lua_toboolean(lua, 4) != 0 || plainText(pattern, patternSize, meter))) {
        const Position found = plainFind(subject, size, init, pattern, patternSize, meter);
        meter.settle();
        return plainResult(lua, found, patternSize);
    }
    const bool anchored = patternSize > 0 && pattern[0] == '^';
    if (anchored) {
        ++pattern;
        --patternSize;
    }
    LocalRoom room;
    Matcher matcher(lua, compile(lua, pattern, patternSize, room, 0, meter), subject, size, meter);
    for (Position start = init;; ++start) {
        const Position end = matcher.matchAt(start);
        if (end != noMatch) {
            int results = 0;
            if (find) {
                lua_pushinteger(lua, static_cast<lua_Integer>(start) + 1);
                lua_pushinteger(lua, static_cast<lua_Integer>(end));
                results = 2;
            }
            results += pushCaptures(lua, matcher, start, end, !find, meter);
            meter.settle();
            return results;
        }
        if (anchored || start == size) {
            break;
        }
    }
    meter.settle();
    lua_pushnil(lua);
    return 1;
}

int find(lua_State* lua) {
    return findOrMatch(lua, true);
}

int match(lua_State* lua) {
    return findOrMatch(lua, false);
}

// ---------------------------------------------------------------------------
// gmatch: its program and where it is, in the iterator's userdata.

struct Iteration {
    Program program;
    Position next;       // where the next search starts
    Position lastMatch;  // where the last match ended: an empty match there is not one
};

int iterate(lua_State* lua) {
    auto* iteration = static_cast<Iteration*>(lua_touserdata(lua, lua_upvalueindex(3)));
    std::size_t size = 0;
    const char* subject = lua_tolstring(lua, lua_upvalueindex(1), &size);
    Meter meter(lua);
    Matcher matcher(lua, iteration->program, subject, size, meter);
    for (Position start = iteration->next; start <= size; ++start) {
        const Position end = matcher.matchAt(start);
        if (end != noMatch && end != iteration->lastMatch) {
            iteration->next = iteration->lastMatch = end;
            const int results = pushCaptures(lua, matcher, start, end, true, meter);
            meter.settle();
            return results;
        }
    }
    meter.settle();
    return 0;
}

// A '^' is no anchor here: it would keep the iteration from going on.
int gmatch(lua_State* lua) {
    std::size_t size = 0;
    std::size_t patternSize = 0;
    luaL_checklstring(lua, 1, &size);
    const char* pattern = luaL_checklstring(lua, 2, &patternSize);
    const Position init = std::min(startOf(lua, 3, size), size + 1);
    lua_settop(lua, 2);
    Meter meter(lua);
    LocalRoom room;
    static_assert(sizeof(Iteration) % alignof(CharSet) == 0, "the sets follow the header");
    const Program program = compile(lua, pattern, patternSize, room, sizeof(Iteration), meter);
    *static_cast<Iteration*>(lua_touserdata(lua, -1)) = {program, init, noMatch};
    meter.settle();
    lua_pushcclosure(lua, iterate, 3);
    return 1;
}

// ---------------------------------------------------------------------------
// gsub.

// The new string, built as matches are replaced; the subject's text between
// them is copied only when something follows it.
class Substitution {
  public:
    Substitution(lua_State* state, const Matcher& matching, Meter& counter, int type)
        : lua(state), matcher(matching), meter(counter), kind(type) {
        if (kind == LUA_TSTRING || kind == LUA_TNUMBER) {
            replacement = lua_tolstring(lua, 3, &replacementSize);
        }
        luaL_buffinit(lua, &buffer);
    }
    void replace(Position start, Position end);
    // The new string, or the subject itself when nothing was replaced.
    void finish(std::size_t size) {
        if (!changed) {
            lua_pushvalue(lua, 1);
            return;
        }
        keep(size);
        luaL_pushresult(&buffer);
    }

  private:
    void keep(Position upTo) {
        if (upTo > kept) {
            meter.bytes(upTo - kept);
            luaL_addlstring(&buffer, matcher.text() + kept, upTo - kept);
        }
        kept = upTo;
    }
    void addTemplate(Position start, Position end);
    void addCapture(int index, Position start, Position end);
    void addValue();

    lua_State* lua;
    const Matcher& matcher;
    Meter& meter;
    int kind;
    const char* replacement = nullptr;
    std::size_t replacementSize = 0;
    luaL_Buffer buffer;
    Position kept = 0;  // the subject is in the buffer up to here
    bool changed = false;
};

void Substitution::replace(Position start, Position end) {
    keep(start);
    if (kind == LUA_TSTRING || kind == LUA_TNUMBER) {
        addTemplate(start, end);
        changed = true;
        kept = end;
        return;
    }
    meter.settle();  // the table's or the function's own work is counted as theirs
    if (kind == LUA_TFUNCTION) {
        lua_pushvalue(lua, 3);
        const int arguments = pushCaptures(lua, matcher, start, end, true, meter);
        lua_call(lua, arguments, 1);
    } else {
        pushCapture(lua, matcher, 0, start, end, meter);
        lua_gettable(lua, 3);
    }
    if (lua_toboolean(lua, -1) == 0) {
        lua_pop(lua, 1);  // the match stays as it was
        return;
    }
    addValue();
    changed = true;
    kept = end;
}

void Substitution::addValue() {
    if (lua_isstring(lua, -1) == 0) {
        meter.settle();
        luaL_error(lua, "invalid replacement value (a %s)", luaL_typename(lua, -1));
        return;
    }
    std::size_t length = 0;
    lua_tolstring(lua, -1, &length);
    meter.bytes(length);
    luaL_addvalue(&buffer);
}

// The replacement string, with %0 to %9 the captures and %% a '%'. A '%'
// last reads the string's terminating '\0', which is no such sequence.
void Substitution::addTemplate(Position start, Position end) {
    const char* rest = replacement;
    std::size_t remaining = replacementSize;
    meter.bytes(remaining);
    while (const void* found = std::memchr(rest, '%', remaining)) {
        const auto* escape = static_cast<const char*>(found);
        const auto before = static_cast<std::size_t>(escape - rest);
        meter.bytes(before);
        luaL_addlstring(&buffer, rest, before);
        const char what = escape[1];
        if (what == '%') {
            luaL_addchar(&buffer, '%');
        } else if (isDigit(what)) {
            addCapture(what - '1', start, end);
        } else {
            meter.settle();
            luaL_error(lua, "invalid use of '%%' in replacement string");
        }
        remaining -= before + 2;
        rest = escape + 2;
    }
    meter.bytes(remaining);
    luaL_addlstring(&buffer, rest, remaining);
}

// %0 is the whole match, and so is %1 for a pattern without captures.
void Substitution::addCapture(int index, Position start, Position end) {
    if (index >= matcher.captureCount() && index > 0) {
        meter.settle();
        luaL_error(lua, "invalid capture index %%%d", index + 1);
        return;
    }
    if (index < 0 || matcher.captureCount() == 0) {
        meter.bytes(end - start);
        luaL_addlstring(&buffer, matcher.text() + start, end - start);
        return;
    }
    pushCapture(lua, matcher, index, start, end, meter);
    luaL_addvalue(&buffer);
}

int gsub(lua_State* lua) {
    std::size_t size = 0;
    std::size_t patternSize = 0;
    const char* subject = luaL_checklstring(lua, 1, &size);
    const char* pattern = luaL_checklstring(lua, 2, &patternSize);
    const int kind = lua_type(lua, 3);
    const lua_Integer most = luaL_optinteger(lua, 4, static_cast<lua_Integer>(size) + 1);
    luaL_argexpected(
        lua,
        kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE,
        3, "string/function/table");
    const bool anchored = patternSize > 0 && pattern[0] == '^';
    if (anchored) {
        ++pattern;
        --patternSize;
    }
    Meter meter(lua);
    LocalRoom room;
    Matcher matcher(lua, compile(lua, pattern, patternSize, room, 0, meter), subject, size, meter);
    Substitution substitution(lua, matcher, meter, kind);
    lua_Integer count = 0;
    Position at = 0;
    Position lastMatch = noMatch;
    while (count < most) {
        const Position end = matcher.matchAt(at);
        if (end != noMatch && end != lastMatch) {
            ++count;
            substitution.replace(at, end);
            at = lastMatch = end;
        } else if (at < size) {
            ++at;
        } else {
            break;
        }
        if (anchored) {
            break;
        }
    }
    substitution.finish(size);
    meter.settle();
    lua_pushinteger(lua, count);
    return 2;
}

}  // namespace

void openPatterns(lua_State* lua) {
    const luaL_Reg functions[] = {
        {"find", find}, {"match", match}, {"gmatch", gmatch}, {"gsub", gsub}, {nullptr, nullptr}};
    luaL_setfuncs(lua, functions, 0);
}

}  // namespace script
