// table.insert, remove, move, concat, unpack and sort, each a loop over
// elements that no instruction counts (table.move({}, 1, math.maxinteger,
// 1) runs for ever): Lua 5.4's own, from its ltablib.c (MIT licence,
// Copyright (C) 1994-2022 Lua.org, PUC-Rio), with every element counted
// against the call's budget before it is touched. The sort's pivot is never
// drawn from the clock, so that a run is the same on every machine.

#include "script/lua_api.h"

#include <climits>

#include "script/budget.h"
#include "script/sandbox.h"

namespace script {

namespace {

constexpr int readable = 1;
constexpr int writable = 2;
constexpr int measurable = 4;

// Elements about to be touched, counted first.
void elements(lua_State* lua, lua_Integer n) {
    if (n > 0) {
        const lua_Integer most = LLONG_MAX / instructionsPerElement;
        spend(lua, n > most ? LLONG_MAX : n * instructionsPerElement);
    }
}

bool hasField(lua_State* lua, const char* key, int n) {
    lua_pushstring(lua, key);
    return lua_rawget(lua, -n) != LUA_TNIL;
}

// A table, or a value whose metatable makes it behave as one.
void checkTable(lua_State* lua, int arg, int what) {
    if (lua_type(lua, arg) == LUA_TTABLE) {
        return;
    }
    // Each field looked at is pushed, above the metatable: n counts them.
    int n = 1;
    const auto has = [lua, &n](const char* field) {
        ++n;
        return hasField(lua, field, n);
    };
    if (lua_getmetatable(lua, arg) != 0 && ((what & readable) == 0 || has("__index")) &&
        ((what & writable) == 0 || has("__newindex")) &&
        ((what & measurable) == 0 || has("__len"))) {
        lua_pop(lua, n);
    } else {
        luaL_checktype(lua, arg, LUA_TTABLE);
    }
}

lua_Integer lengthOf(lua_State* lua, int arg, int what) {
    checkTable(lua, arg, what | measurable);
    return luaL_len(lua, arg);
}

int insert(lua_State* lua) {
    lua_Integer e = lengthOf(lua, 1, readable | writable);
    e = static_cast<lua_Integer>(static_cast<lua_Unsigned>(e) + 1U);  // the first empty element
    lua_Integer pos = e;
    switch (lua_gettop(lua)) {
        case 2:
            break;
        case 3: {
            pos = luaL_checkinteger(lua, 2);
            luaL_argcheck(lua, static_cast<lua_Unsigned>(pos) - 1U < static_cast<lua_Unsigned>(e),
                          2, "position out of bounds");
            elements(lua, e - pos);
            for (lua_Integer i = e; i > pos; i--) {
                lua_geti(lua, 1, i - 1);
                lua_seti(lua, 1, i);
            }
            break;
        }
        default:
            return luaL_error(lua, "wrong number of arguments to 'insert'");
    }
    lua_seti(lua, 1, pos);
    return 0;
}

int remove(lua_State* lua) {
    const lua_Integer size = lengthOf(lua, 1, readable | writable);
    lua_Integer pos = luaL_optinteger(lua, 2, size);
    if (pos != size) {
        luaL_argcheck(lua, static_cast<lua_Unsigned>(pos) - 1U <= static_cast<lua_Unsigned>(size),
                      2, "position out of bounds");
    }
    elements(lua, size - pos + 1);
    lua_geti(lua, 1, pos);
    for (; pos < size; pos++) {
        lua_geti(lua, 1, pos + 1);
        lua_seti(lua, 1, pos);
    }
    lua_pushnil(lua);
    lua_seti(lua, 1, pos);
    return 1;
}

int move(lua_State* lua) {
    const lua_Integer f = luaL_checkinteger(lua, 2);
    const lua_Integer e = luaL_checkinteger(lua, 3);
    const lua_Integer t = luaL_checkinteger(lua, 4);
    const int tt = lua_isnoneornil(lua, 5) == 0 ? 5 : 1;  // the destination
    checkTable(lua, 1, readable);
    checkTable(lua, tt, writable);
    if (e >= f) {
        luaL_argcheck(lua, f > 0 || e < LUA_MAXINTEGER + f, 3, "too many elements to move");
        const lua_Integer n = e - f + 1;
        luaL_argcheck(lua, t <= LUA_MAXINTEGER - n + 1, 4, "destination wrap around");
        elements(lua, n);
        if (t > e || t <= f || (tt != 1 && lua_compare(lua, 1, tt, LUA_OPEQ) == 0)) {
            for (lua_Integer i = 0; i < n; i++) {
                lua_geti(lua, 1, f + i);
                lua_seti(lua, tt, t + i);
            }
        } else {
            for (lua_Integer i = n - 1; i >= 0; i--) {
                lua_geti(lua, 1, f + i);
                lua_seti(lua, tt, t + i);
            }
        }
    }
    lua_pushvalue(lua, tt);
    return 1;
}

void addField(lua_State* lua, luaL_Buffer* b, lua_Integer i) {
    lua_geti(lua, 1, i);
    if (lua_isstring(lua, -1) == 0) {
        luaL_error(lua, "invalid value (%s) at index %I in table for 'concat'",
                   luaL_typename(lua, -1), static_cast<LUAI_UACINT>(i));
    }
    luaL_addvalue(b);
}

int concat(lua_State* lua) {
    lua_Integer last = lengthOf(lua, 1, readable);
    std::size_t separatorSize = 0;
    const char* separator = luaL_optlstring(lua, 2, "", &separatorSize);
    lua_Integer i = luaL_optinteger(lua, 3, 1);
    last = luaL_optinteger(lua, 4, last);
    if (last >= i) {
        elements(lua, last - i < LUA_MAXINTEGER ? last - i + 1 : LUA_MAXINTEGER);
    }
    luaL_Buffer b;
    luaL_buffinit(lua, &b);
    for (; i < last; i++) {
        addField(lua, &b, i);
        luaL_addlstring(&b, separator, separatorSize);
    }
    if (i == last) {
        addField(lua, &b, i);
    }
    luaL_pushresult(&b);
    return 1;
}

int unpack(lua_State* lua) {
    lua_Integer i = luaL_optinteger(lua, 2, 1);
    const lua_Integer e =
        lua_isnoneornil(lua, 3) != 0 ? luaL_len(lua, 1) : luaL_checkinteger(lua, 3);
    if (i > e) {
        return 0;
    }
    const lua_Unsigned n = static_cast<lua_Unsigned>(e) - static_cast<lua_Unsigned>(i) + 1;
    if (n - 1 >= static_cast<unsigned int>(INT_MAX) ||
        lua_checkstack(lua, static_cast<int>(n)) == 0) {
        return luaL_error(lua, "too many results to unpack");
    }
    elements(lua, static_cast<lua_Integer>(n));
    for (; i < e; i++) {
        lua_geti(lua, 1, i);
    }
    lua_geti(lua, 1, e);
    return static_cast<int>(n);
}

// Quicksort, as Lua sorts (Sedgewick's, in 'Algorithms in MODULA-3').
using Index = unsigned int;
constexpr Index randomLimit = 100;  // an interval larger may take a pivot off centre
constexpr unsigned int offCentre = 0x9E3779B9U;

void set2(lua_State* lua, Index i, Index j) {
    lua_seti(lua, 1, i);
    lua_seti(lua, 1, j);
}

bool less(lua_State* lua, int a, int b) {
    elements(lua, 1);
    if (lua_isnil(lua, 2)) {
        return lua_compare(lua, a, b, LUA_OPLT) != 0;
    }
    lua_pushvalue(lua, 2);
    lua_pushvalue(lua, a - 1);
    lua_pushvalue(lua, b - 2);
    lua_call(lua, 2, 1);
    const bool result = lua_toboolean(lua, -1) != 0;
    lua_pop(lua, 1);
    return result;
}

Index partition(lua_State* lua, Index lo, Index up) {
    Index i = lo;
    Index j = up - 1;
    for (;;) {
        while (lua_geti(lua, 1, ++i), less(lua, -1, -2)) {
            if (i == up - 1) {
                luaL_error(lua, "invalid order function for sorting");
            }
            lua_pop(lua, 1);
        }
        while (lua_geti(lua, 1, --j), less(lua, -3, -1)) {
            if (j < i) {
                luaL_error(lua, "invalid order function for sorting");
            }
            lua_pop(lua, 1);
        }
        if (j < i) {
            lua_pop(lua, 1);
            set2(lua, up - 1, i);
            return i;
        }
        set2(lua, i, j);
    }
}

Index choosePivot(Index lo, Index up, unsigned int rnd) {
    const Index r4 = (up - lo) / 4;
    return rnd % (r4 * 2) + (lo + r4);
}

// NOLINTNEXTLINE(misc-no-recursion): on the smaller half only, so at most log n deep
void sortPart(lua_State* lua, Index lo, Index up, unsigned int rnd) {
    while (lo < up) {
        lua_geti(lua, 1, lo);
        lua_geti(lua, 1, up);
        if (less(lua, -1, -2)) {
            set2(lua, lo, up);
        } else {
            lua_pop(lua, 2);
        }
        if (up - lo == 1) {
            return;
        }
        Index p = (up - lo < randomLimit || rnd == 0) ? (lo + up) / 2 : choosePivot(lo, up, rnd);
        lua_geti(lua, 1, p);
        lua_geti(lua, 1, lo);
        if (less(lua, -2, -1)) {
            set2(lua, p, lo);
        } else {
            lua_pop(lua, 1);
            lua_geti(lua, 1, up);
            if (less(lua, -1, -2)) {
                set2(lua, p, up);
            } else {
                lua_pop(lua, 2);
            }
        }
        if (up - lo == 2) {
            return;
        }
        lua_geti(lua, 1, p);
        lua_pushvalue(lua, -1);
        lua_geti(lua, 1, up - 1);
        set2(lua, p, up - 1);
        p = partition(lua, lo, up);
        Index n = 0;
        if (p - lo < up - p) {
            sortPart(lua, lo, p - 1, rnd);
            n = p - lo;
            lo = p + 1;
        } else {
            sortPart(lua, p + 1, up, rnd);
            n = up - p;
            up = p - 1;
        }
        if ((up - lo) / 128 > n) {  // too lopsided: off centre from now on
            rnd = rnd * 1103515245U + offCentre;
        }
    }
}

int sort(lua_State* lua) {
    const lua_Integer n = lengthOf(lua, 1, readable | writable);
    if (n > 1) {
        luaL_argcheck(lua, n < INT_MAX, 1, "array too big");
        if (lua_isnoneornil(lua, 2) == 0) {
            luaL_checktype(lua, 2, LUA_TFUNCTION);
        }
        lua_settop(lua, 2);
        sortPart(lua, 1, static_cast<Index>(n), 0);
    }
    return 0;
}

}  // namespace

void openTables(lua_State* lua) {
    const luaL_Reg functions[] = {{"insert", insert}, {"remove", remove}, {"move", move},
                                  {"concat", concat}, {"unpack", unpack}, {"sort", sort}};
    for (const luaL_Reg& f : functions) {
        lua_pushcfunction(lua, f.func);
        lua_setfield(lua, -2, f.name);
    }
}

}  // namespace script
