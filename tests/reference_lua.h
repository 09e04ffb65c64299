#pragma once

// Two Lua libraries side by side, for tests that hold the program's own
// library functions to Lua's: the program's Lua, as linked, and Debian's
// liblua5.4, loaded at run time. Both are reached through one table of the
// C API's functions, so that a test is written once and run on either.

#include <cstddef>
#include <string>

#include "script/budget.h"

struct lua_State;
struct lua_Debug;

namespace reference {

using Integer = long long;
using Number = double;
using KFunction = int (*)(lua_State*, int, std::ptrdiff_t);
using CFunction = int (*)(lua_State*);

// The functions a test calls, by their names in Lua's manual less "lua_".
struct LuaApi {
    lua_State* (*newstate)();      // luaL_newstate
    void (*openlibs)(lua_State*);  // luaL_openlibs; ours opens those a script is given
    void (*close)(lua_State*);
    int (*loadbufferx)(lua_State*, const char*, std::size_t, const char*, const char*);
    int (*pcallk)(lua_State*, int, int, int, std::ptrdiff_t, KFunction);
    int (*gettop)(lua_State*);
    void (*settop)(lua_State*, int);
    void (*pushvalue)(lua_State*, int);
    int (*type)(lua_State*, int);
    const char* (*tolstring)(lua_State*, int, std::size_t*);
    Number (*tonumberx)(lua_State*, int, int*);
    Integer (*tointegerx)(lua_State*, int, int*);
    int (*isinteger)(lua_State*, int);
    int (*toboolean)(lua_State*, int);
    const char* (*pushlstring)(lua_State*, const char*, std::size_t);
    void (*pushinteger)(lua_State*, Integer);
    void (*pushnumber)(lua_State*, Number);
    void (*pushboolean)(lua_State*, int);
    void (*pushnil)(lua_State*);
    void (*setglobal)(lua_State*, const char*);
    int (*getglobal)(lua_State*, const char*);
    void (*createtable)(lua_State*, int, int);
    int (*rawgeti)(lua_State*, int, Integer);
    void (*rawseti)(lua_State*, int, Integer);
    unsigned long long (*rawlen)(lua_State*, int);
};

// The program's own Lua.
const LuaApi& ours();
// Debian's liblua5.4, or null with the reason in `why` when it cannot be
// loaded (the tests that need it then say so and skip).
const LuaApi* debian(std::string& why);

// The values on the stack from `first` to the top as one line of text:
// their types and their values exactly (a float's bits, a string's bytes,
// a table's array part), so that two states' results compare as strings.
std::string describe(const LuaApi& lua, lua_State* state, int first);

// Runs `chunk` in `state`, with `arguments` pushed as its varargs (...), and
// describes what it returned or the error it raised: "ok <values>" or
// "error <message>".
struct Argument {
    enum class Kind { nil, integer, number, string, boolean } kind = Kind::nil;
    Integer integer = 0;
    Number number = 0;
    std::string text;
    static Argument of(Integer i) { return {Kind::integer, i, 0, {}}; }
    static Argument of(const std::string& s) { return {Kind::string, 0, 0, s}; }
};
std::string runChunk(const LuaApi& lua, lua_State* state, const std::string& chunk,
                     const Argument* arguments, std::size_t count);

// What Debian's library said, as the release of Lua the program is built
// on says it: each Debian has its own release of 5.4, and they differ in a
// message or two (5.4.4, on Debian 12, blames table.remove's first argument
// for a position out of bounds, 5.4.7, on Debian 13, its second).
std::string asTheBuiltLuaSays(std::string described);

// The same in a script's sandbox, within `budget`: what a script's own code
// would get. A limit reached, or any failure of the sandbox, is "failed
// <its line>".
std::string runInSandbox(const std::string& chunk, const Argument* arguments, std::size_t count,
                         const script::Budget& budget = {});

}  // namespace reference
