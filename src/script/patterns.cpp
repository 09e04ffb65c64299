// string.find, match, gmatch and gsub, whose backtracking can take time
// that grows as a power of the subject's length ("(.-)%1b", ".-.-.-b"):
// Lua 5.4's own matcher, from its lstrlib.c (MIT licence, Copyright (C)
// 1994-2022 Lua.org, PUC-Rio), with every step it takes counted against the
// call's budget. What it matches and returns is Lua's, on every version of
// 5.4 alike.

#include "script/lua_api.h"

#include <cctype>
#include <cstddef>
#include <cstring>

#include "script/budget.h"
#include "script/sandbox.h"

namespace script {

namespace {

constexpr int unfinished = -1;    // a capture still open
constexpr int position = -2;      // a position capture, "()"
constexpr int mostDepth = 200;    // of the matcher's recursion
constexpr int mostCaptures = 32;  // Lua's LUA_MAXCAPTURES
constexpr char escape = '%';
constexpr const char* specials = "^$*+?.([%-";

struct MatchState {
    const char* subjectStart;
    const char* subjectEnd;
    const char* patternEnd;
    lua_State* lua;
    int depth;
    unsigned char level;  // captures, finished or not
    struct {
        const char* start;
        std::ptrdiff_t length;
    } capture[mostCaptures];
    std::int64_t steps;  // taken in this search
    std::int64_t stepLimit;
};

unsigned char character(char c) {
    return static_cast<unsigned char>(c);
}

// One step of the matcher; past what the call has left, the limit.
void step(MatchState& ms) {
    if (++ms.steps > ms.stepLimit) {
        spend(ms.lua, ms.steps);
    }
}

void start(MatchState& ms, lua_State* lua, const char* s, std::size_t ls, const char* p,
           std::size_t lp) {
    ms.lua = lua;
    ms.depth = mostDepth;
    ms.subjectStart = s;
    ms.subjectEnd = s + ls;
    ms.patternEnd = p + lp;
    ms.steps = 0;
    ms.stepLimit = left(lua);
}

// The steps taken so far, counted: a search's work stays within the budget
// whether it is one search or many.
void settle(MatchState& ms) {
    const std::int64_t steps = ms.steps;
    ms.steps = 0;
    spend(ms.lua, steps);
    ms.stepLimit = left(ms.lua);
}

const char* match(MatchState& ms, const char* s, const char* p);

int checkCapture(MatchState& ms, int l) {
    l -= '1';
    if (l < 0 || l >= ms.level || ms.capture[l].length == unfinished) {
        return luaL_error(ms.lua, "invalid capture index %%%d", l + 1);
    }
    return l;
}

int captureToClose(MatchState& ms) {
    int level = ms.level;
    for (level--; level >= 0; level--) {
        if (ms.capture[level].length == unfinished) {
            return level;
        }
    }
    return luaL_error(ms.lua, "invalid pattern capture");
}

const char* classEnd(MatchState& ms, const char* p) {
    switch (*p++) {
        case escape: {
            if (p == ms.patternEnd) {
                luaL_error(ms.lua, "malformed pattern (ends with '%%')");
            }
            return p + 1;
        }
        case '[': {
            if (*p == '^') {
                p++;
            }
            do {  // look for a ']'
                if (p == ms.patternEnd) {
                    luaL_error(ms.lua, "malformed pattern (missing ']')");
                }
                const bool escaped = *p == escape;
                ++p;
                if (escaped && p < ms.patternEnd) {
                    p++;  // skip escapes (e.g. '%]')
                }
            } while (*p != ']');
            return p + 1;
        }
        default:
            return p;
    }
}

bool matchClass(int c, int cl) {
    int res = 0;
    switch (std::tolower(cl)) {
        case 'a':
            res = std::isalpha(c);
            break;
        case 'c':
            res = std::iscntrl(c);
            break;
        case 'd':
            res = std::isdigit(c);
            break;
        case 'g':
            res = std::isgraph(c);
            break;
        case 'l':
            res = std::islower(c);
            break;
        case 'p':
            res = std::ispunct(c);
            break;
        case 's':
            res = std::isspace(c);
            break;
        case 'u':
            res = std::isupper(c);
            break;
        case 'w':
            res = std::isalnum(c);
            break;
        case 'x':
            res = std::isxdigit(c);
            break;
        case 'z':
            res = c == 0 ? 1 : 0;
            break;
        default:
            return cl == c;
    }
    return std::islower(cl) != 0 ? res != 0 : res == 0;
}

bool matchBracketClass(int c, const char* p, const char* ec) {
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        p++;  // skip the '^'
    }
    while (++p < ec) {
        if (*p == escape) {
            p++;
            if (matchClass(c, character(*p))) {
                return sig;
            }
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            p += 2;
            if (character(*(p - 2)) <= c && c <= character(*p)) {
                return sig;
            }
        } else if (character(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

bool singleMatch(MatchState& ms, const char* s, const char* p, const char* ep) {
    step(ms);
    if (s >= ms.subjectEnd) {
        return false;
    }
    const int c = character(*s);
    switch (*p) {
        case '.':
            return true;
        case escape:
            return matchClass(c, character(*(p + 1)));
        case '[':
            return matchBracketClass(c, p, ep - 1);
        default:
            return character(*p) == c;
    }
}

const char* matchBalance(MatchState& ms, const char* s, const char* p) {
    if (p >= ms.patternEnd - 1) {
        luaL_error(ms.lua, "malformed pattern (missing arguments to '%%b')");
    }
    if (s >= ms.subjectEnd || *s != *p) {
        return nullptr;
    }
    const char b = *p;
    const char e = *(p + 1);
    int open = 1;
    while (++s < ms.subjectEnd) {
        step(ms);
        if (*s == e) {
            if (--open == 0) {
                return s + 1;
            }
        } else if (*s == b) {
            open++;
        }
    }
    return nullptr;  // the string ends out of balance
}

const char* maxExpand(MatchState& ms, const char* s, const char* p, const char* ep) {
    std::ptrdiff_t i = 0;  // the most repetitions of the item
    while (singleMatch(ms, s + i, p, ep)) {
        i++;
    }
    // keeps trying to match with the most repetitions
    while (i >= 0) {
        const char* res = match(ms, s + i, ep + 1);
        if (res != nullptr) {
            return res;
        }
        i--;  // one repetition fewer
    }
    return nullptr;
}

const char* minExpand(MatchState& ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        const char* res = match(ms, s, ep + 1);
        if (res != nullptr) {
            return res;
        }
        if (!singleMatch(ms, s, p, ep)) {
            return nullptr;
        }
        s++;  // one repetition more
    }
}

const char* startCapture(MatchState& ms, const char* s, const char* p, int what) {
    const int level = ms.level;
    if (level >= mostCaptures) {
        luaL_error(ms.lua, "too many captures");
        return nullptr;  // not reached: luaL_error does not return
    }
    ms.capture[level].start = s;
    ms.capture[level].length = what;
    ms.level = static_cast<unsigned char>(level + 1);
    const char* res = match(ms, s, p);
    if (res == nullptr) {
        ms.level--;  // undo the capture
    }
    return res;
}

const char* endCapture(MatchState& ms, const char* s, const char* p) {
    const int l = captureToClose(ms);
    ms.capture[l].length = s - ms.capture[l].start;
    const char* res = match(ms, s, p);
    if (res == nullptr) {
        ms.capture[l].length = unfinished;  // undo the capture
    }
    return res;
}

const char* matchCapture(MatchState& ms, const char* s, int l) {
    l = checkCapture(ms, l);
    const auto length = static_cast<std::size_t>(ms.capture[l].length);
    ms.steps += static_cast<std::int64_t>(length) / bytesPerInstruction;
    step(ms);
    if (static_cast<std::size_t>(ms.subjectEnd - s) >= length &&
        std::memcmp(ms.capture[l].start, s, length) == 0) {
        return s + length;
    }
    return nullptr;
}

const char* match(MatchState& ms, const char* s, const char* p);

// A single item, a class and its optional suffix, at `p`: whether the loop
// goes on from where it leaves `s` and `p`.
bool matchItem(MatchState& ms, const char*& s, const char*& p) {
    bool again = false;
    const char* ep = classEnd(ms, p);
    if (!singleMatch(ms, s, p, ep)) {
        if (*ep == '*' || *ep == '?' || *ep == '-') {  // may be empty
            p = ep + 1;
            again = true;
        } else {
            s = nullptr;  // '+' or no suffix
        }
        return again;
    }
    switch (*ep) {  // matched once
        case '?': {
            const char* res = match(ms, s + 1, ep + 1);
            if (res != nullptr) {
                s = res;
            } else {
                p = ep + 1;
                again = true;
            }
            break;
        }
        case '+':
            s = maxExpand(ms, s + 1, p, ep);
            break;
        case '*':
            s = maxExpand(ms, s, p, ep);
            break;
        case '-':
            s = minExpand(ms, s, p, ep);
            break;
        default:
            s++;
            p = ep;
            again = true;
    }
    return again;
}

// Lua's matcher, kept as it is, so that it reads against Lua's own.
// NOLINTNEXTLINE(readability-function-size)
const char* match(MatchState& ms, const char* s, const char* p) {
    if (ms.depth-- == 0) {
        luaL_error(ms.lua, "pattern too complex");
    }
    step(ms);
    for (;;) {  // the loop stands for tail calls
        if (p == ms.patternEnd) {
            break;
        }
        bool again = false;
        switch (*p) {
            case '(': {
                s = *(p + 1) == ')' ? startCapture(ms, s, p + 2, position)
                                    : startCapture(ms, s, p + 1, unfinished);
                break;
            }
            case ')': {
                s = endCapture(ms, s, p + 1);
                break;
            }
            case '$': {
                if (p + 1 == ms.patternEnd) {
                    s = s == ms.subjectEnd ? s : nullptr;
                    break;
                }
                again = matchItem(ms, s, p);  // a '$' not at the end
                break;
            }
            case escape: {
                switch (*(p + 1)) {
                    case 'b': {
                        s = matchBalance(ms, s, p + 2);
                        if (s != nullptr) {
                            p += 4;
                            again = true;
                        }
                        break;
                    }
                    case 'f': {  // frontier
                        p += 2;
                        if (*p != '[') {
                            luaL_error(ms.lua, "missing '[' after '%%f' in pattern");
                        }
                        const char* ep = classEnd(ms, p);
                        const char previous = s == ms.subjectStart ? '\0' : *(s - 1);
                        const char current = s < ms.subjectEnd ? *s : '\0';
                        if (!matchBracketClass(character(previous), p, ep - 1) &&
                            matchBracketClass(character(current), p, ep - 1)) {
                            p = ep;
                            again = true;
                        } else {
                            s = nullptr;
                        }
                        break;
                    }
                    case '0':
                    case '1':
                    case '2':
                    case '3':
                    case '4':
                    case '5':
                    case '6':
                    case '7':
                    case '8':
                    case '9': {
                        s = matchCapture(ms, s, character(*(p + 1)));
                        if (s != nullptr) {
                            p += 2;
                            again = true;
                        }
                        break;
                    }
                    default:
                        again = matchItem(ms, s, p);  // a class like %a
                        break;
                }
                break;
            }
            default:
                again = matchItem(ms, s, p);
                break;
        }
        if (!again) {
            break;
        }
        step(ms);
    }
    ms.depth++;
    return s;
}

// A plain search; each place the first character is found is a step, and
// comparing the rest counts by its bytes.
const char* findPlain(MatchState& ms, const char* s1, std::size_t l1, const char* s2,
                      std::size_t l2) {
    if (l2 == 0) {
        return s1;
    }
    if (l2 > l1) {
        return nullptr;
    }
    l2--;
    l1 = l1 - l2;
    const char* init = nullptr;
    ms.steps += static_cast<std::int64_t>(l1) / bytesPerInstruction;
    while (l1 > 0 && (init = static_cast<const char*>(std::memchr(s1, *s2, l1))) != nullptr) {
        ms.steps += static_cast<std::int64_t>(l2) / bytesPerInstruction;
        step(ms);
        init++;
        if (std::memcmp(init, s2 + 1, l2) == 0) {
            return init - 1;
        }
        l1 -= static_cast<std::size_t>(init - s1);
        s1 = init;
    }
    return nullptr;
}

std::size_t oneCapture(MatchState& ms, int i, const char* s, const char* e, const char** cap) {
    if (i >= ms.level) {
        if (i != 0) {
            luaL_error(ms.lua, "invalid capture index %%%d", i + 1);
        }
        *cap = s;
        return static_cast<std::size_t>(e - s);
    }
    const std::ptrdiff_t length = ms.capture[i].length;
    *cap = ms.capture[i].start;
    if (length == unfinished) {
        luaL_error(ms.lua, "unfinished capture");
    } else if (length == position) {
        lua_pushinteger(ms.lua, (ms.capture[i].start - ms.subjectStart) + 1);
    }
    return static_cast<std::size_t>(length);
}

void pushCapture(MatchState& ms, int i, const char* s, const char* e) {
    const char* cap = nullptr;
    const std::size_t length = oneCapture(ms, i, s, e, &cap);
    if (static_cast<std::ptrdiff_t>(length) != position) {
        lua_pushlstring(ms.lua, cap, length);
    }
}

int pushCaptures(MatchState& ms, const char* s, const char* e) {
    const int levels = (ms.level == 0 && s != nullptr) ? 1 : ms.level;
    luaL_checkstack(ms.lua, levels, "too many captures");
    for (int i = 0; i < levels; i++) {
        pushCapture(ms, i, s, e);
    }
    return levels;
}

bool noSpecials(const char* p, std::size_t l) {
    std::size_t upto = 0;
    do {
        if (std::strpbrk(p + upto, specials) != nullptr) {
            return false;
        }
        upto += std::strlen(p + upto) + 1;  // there may be more after a \0
    } while (upto <= l);
    return true;
}

std::size_t startAt(lua_Integer pos, std::size_t length) {
    if (pos > 0) {
        return static_cast<std::size_t>(pos);
    }
    if (pos == 0) {
        return 1;
    }
    if (pos < -static_cast<lua_Integer>(length)) {
        return 1;
    }
    return length + static_cast<std::size_t>(pos) + 1;
}

int findOrMatch(lua_State* lua, bool find) {
    std::size_t ls = 0;
    std::size_t lp = 0;
    const char* s = luaL_checklstring(lua, 1, &ls);
    const char* p = luaL_checklstring(lua, 2, &lp);
    const std::size_t init = startAt(luaL_optinteger(lua, 3, 1), ls) - 1;
    if (init > ls) {
        luaL_pushfail(lua);
        return 1;
    }
    MatchState ms{};
    start(ms, lua, s, ls, p, lp);
    if (find && (lua_toboolean(lua, 4) != 0 || noSpecials(p, lp))) {
        const char* found = findPlain(ms, s + init, ls - init, p, lp);
        settle(ms);
        if (found != nullptr) {
            lua_pushinteger(lua, (found - s) + 1);
            lua_pushinteger(lua, (found - s) + static_cast<lua_Integer>(lp));
            return 2;
        }
    } else {
        const char* s1 = s + init;
        const bool anchor = *p == '^';
        if (anchor) {
            p++;
            lp--;
        }
        start(ms, lua, s, ls, p, lp);
        do {
            ms.level = 0;
            const char* res = match(ms, s1, p);
            if (res != nullptr) {
                settle(ms);
                if (find) {
                    lua_pushinteger(lua, (s1 - s) + 1);
                    lua_pushinteger(lua, res - s);
                    return pushCaptures(ms, nullptr, nullptr) + 2;
                }
                return pushCaptures(ms, s1, res);
            }
        } while (s1++ < ms.subjectEnd && !anchor);
        settle(ms);
    }
    luaL_pushfail(lua);
    return 1;
}

int find(lua_State* lua) {
    return findOrMatch(lua, true);
}

int matchString(lua_State* lua) {
    return findOrMatch(lua, false);
}

struct GMatchState {
    const char* src;
    const char* p;
    const char* lastMatch;
    MatchState ms;
};

int gmatchNext(lua_State* lua) {
    auto* gm = static_cast<GMatchState*>(lua_touserdata(lua, lua_upvalueindex(3)));
    gm->ms.lua = lua;
    gm->ms.steps = 0;
    gm->ms.stepLimit = left(lua);
    for (const char* src = gm->src; src <= gm->ms.subjectEnd; src++) {
        gm->ms.level = 0;
        const char* e = match(gm->ms, src, gm->p);
        if (e != nullptr && e != gm->lastMatch) {
            settle(gm->ms);
            gm->src = gm->lastMatch = e;
            return pushCaptures(gm->ms, src, e);
        }
    }
    settle(gm->ms);
    return 0;
}

int gmatch(lua_State* lua) {
    std::size_t ls = 0;
    std::size_t lp = 0;
    const char* s = luaL_checklstring(lua, 1, &ls);
    const char* p = luaL_checklstring(lua, 2, &lp);
    std::size_t init = startAt(luaL_optinteger(lua, 3, 1), ls) - 1;
    lua_settop(lua, 2);  // the strings stay on the closure, out of the collector's reach
    auto* gm = static_cast<GMatchState*>(lua_newuserdatauv(lua, sizeof(GMatchState), 0));
    if (init > ls) {
        init = ls + 1;
    }
    start(gm->ms, lua, s, ls, p, lp);
    gm->src = s + init;
    gm->p = p;
    gm->lastMatch = nullptr;
    lua_pushcclosure(lua, gmatchNext, 3);
    return 1;
}

void addReplacement(MatchState& ms, luaL_Buffer* b, const char* s, const char* e) {
    std::size_t l = 0;
    lua_State* lua = ms.lua;
    const char* news = lua_tolstring(lua, 3, &l);
    const char* p = nullptr;
    while ((p = static_cast<const char*>(std::memchr(news, escape, l))) != nullptr) {
        luaL_addlstring(b, news, static_cast<std::size_t>(p - news));
        p++;
        if (*p == escape) {
            luaL_addchar(b, *p);
        } else if (*p == '0') {
            luaL_addlstring(b, s, static_cast<std::size_t>(e - s));
        } else if (std::isdigit(character(*p)) != 0) {
            const char* cap = nullptr;
            const std::size_t length = oneCapture(ms, *p - '1', s, e, &cap);
            if (static_cast<std::ptrdiff_t>(length) == position) {
                luaL_addvalue(b);
            } else {
                luaL_addlstring(b, cap, length);
            }
        } else {
            luaL_error(lua, "invalid use of '%c' in replacement string", escape);
        }
        l -= static_cast<std::size_t>(p + 1 - news);
        news = p + 1;
    }
    luaL_addlstring(b, news, l);
}

bool addValue(MatchState& ms, luaL_Buffer* b, const char* s, const char* e, int type) {
    lua_State* lua = ms.lua;
    switch (type) {
        case LUA_TFUNCTION: {
            lua_pushvalue(lua, 3);
            const int n = pushCaptures(ms, s, e);
            lua_call(lua, n, 1);
            break;
        }
        case LUA_TTABLE: {
            pushCapture(ms, 0, s, e);
            lua_gettable(lua, 3);
            break;
        }
        default: {
            addReplacement(ms, b, s, e);
            return true;
        }
    }
    if (lua_toboolean(lua, -1) == 0) {
        lua_pop(lua, 1);
        luaL_addlstring(b, s, static_cast<std::size_t>(e - s));  // the original text
        return false;
    }
    if (lua_isstring(lua, -1) == 0) {
        luaL_error(lua, "invalid replacement value (a %s)", luaL_typename(lua, -1));
    }
    luaL_addvalue(b);
    return true;
}

int substitute(lua_State* lua) {
    std::size_t srcl = 0;
    std::size_t lp = 0;
    const char* src = luaL_checklstring(lua, 1, &srcl);
    const char* p = luaL_checklstring(lua, 2, &lp);
    const char* lastMatch = nullptr;
    const int type = lua_type(lua, 3);
    const lua_Integer most = luaL_optinteger(lua, 4, static_cast<lua_Integer>(srcl) + 1);
    const bool anchor = *p == '^';
    lua_Integer n = 0;
    bool changed = false;
    luaL_argexpected(
        lua,
        type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TFUNCTION || type == LUA_TTABLE,
        3, "string/function/table");
    luaL_Buffer b;
    luaL_buffinit(lua, &b);
    if (anchor) {
        p++;
        lp--;
    }
    MatchState ms{};
    start(ms, lua, src, srcl, p, lp);
    while (n < most) {
        ms.level = 0;
        const char* e = match(ms, src, p);
        if (e != nullptr && e != lastMatch) {
            n++;
            settle(ms);  // the replacement may run the script's code
            changed = addValue(ms, &b, src, e, type) || changed;
            ms.stepLimit = left(lua);
            src = lastMatch = e;
        } else if (src < ms.subjectEnd) {
            luaL_addchar(&b, *src++);
        } else {
            break;
        }
        if (anchor) {
            break;
        }
    }
    settle(ms);
    if (!changed) {
        lua_pushvalue(lua, 1);
    } else {
        luaL_addlstring(&b, src, static_cast<std::size_t>(ms.subjectEnd - src));
        luaL_pushresult(&b);
    }
    lua_pushinteger(lua, n);
    return 2;
}

}  // namespace

void openPatterns(lua_State* lua) {
    const luaL_Reg functions[] = {
        {"find", find}, {"match", matchString}, {"gmatch", gmatch}, {"gsub", substitute}};
    for (const luaL_Reg& f : functions) {
        lua_pushcfunction(lua, f.func);
        lua_setfield(lua, -2, f.name);
    }
}

}  // namespace script
