/*
 * Drives two Lua libraries through one table of function pointers and turns whatever a chunk
 * returns or raises into a line of text that can be compared. One table is filled with the linked
 * functions, the other with symbols looked up at run time. A chunk is loaded, given its arguments
 * and called in protected mode, and the stack from its base up is then described. The sandbox
 * route runs the same steps inside a C function, so its text has the same form unless the sandbox
 * itself reports failure.
 */
#include "reference_lua.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "script/lua_api.h"
#include "script/sandbox.h"

namespace reference {

namespace {

// The libraries the program's Lua has: those a script is given.
void openOurs(lua_State* state) {
    const luaL_Reg libraries[] = {{LUA_GNAME, luaopen_base},
                                  {LUA_TABLIBNAME, luaopen_table},
                                  {LUA_STRLIBNAME, luaopen_string},
                                  {LUA_MATHLIBNAME, luaopen_math}};
    for (const luaL_Reg& library : libraries) {
        // The 1 also stores the library as a global under its name; the call leaves a copy on the
        // stack, which the pop removes.
        luaL_requiref(state, library.name, library.func, 1);
        lua_pop(state, 1);
    }
}

}  // namespace

// The entries are matched to the fields of LuaApi by position alone. The compiler catches a swap
// of different signatures, but not of lua_isinteger and lua_toboolean, which share one, so the two
// orders must change together.
const LuaApi& ours() {
    static const LuaApi api{
        luaL_newstate,   openOurs,        lua_close,       luaL_loadbufferx, lua_pcallk,
        lua_gettop,      lua_settop,      lua_pushvalue,   lua_type,         lua_tolstring,
        lua_tonumberx,   lua_tointegerx,  lua_isinteger,   lua_toboolean,    lua_pushlstring,
        lua_pushinteger, lua_pushnumber,  lua_pushboolean, lua_pushnil,      lua_setglobal,
        lua_getglobal,   lua_createtable, lua_rawgeti,     lua_rawseti,      lua_rawlen};
    return api;
}

namespace {

// F is deduced from the field, and the cast accepts whatever the name finds, so name and field
// must be paired by hand. On failure `to` keeps its old value.
template <typename F>
bool bind(void* library, const char* name, F& to, std::string& why) {
    void* found = dlsym(library, name);
    if (found == nullptr) {
        why = std::string("liblua5.4 has no ") + name;
        return false;
    }
    to = reinterpret_cast<F>(found);
    return true;
}

}  // namespace

// Loading is tried once, at the first call, and its outcome is kept: after a failure each later
// call gives the same reason without trying again. The library is never closed, since the table
// points into it.
const LuaApi* debian(std::string& why) {
    static LuaApi api{};
    static std::string failed;
    static const bool loaded = [] {
        // RTLD_NOW makes an unresolved function fail here and not in the middle of a test;
        // RTLD_LOCAL keeps the library's names, the same as the linked ones, from serving later
        // lookups.
        void* library = dlopen("liblua5.4.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* error = dlerror();
            failed = std::string("Debian's liblua5.4 cannot be loaded: ") +
                     (error != nullptr ? error : "unknown") + " (apt-get install liblua5.4-dev)";
            return false;
        }
        // The chain stops at the first missing symbol, so `failed` names that one, and the
        // half-filled table is not handed out.
        return bind(library, "luaL_newstate", api.newstate, failed) &&
               bind(library, "luaL_openlibs", api.openlibs, failed) &&
               bind(library, "lua_close", api.close, failed) &&
               bind(library, "luaL_loadbufferx", api.loadbufferx, failed) &&
               bind(library, "lua_pcallk", api.pcallk, failed) &&
               bind(library, "lua_gettop", api.gettop, failed) &&
               bind(library, "lua_settop", api.settop, failed) &&
               bind(library, "lua_pushvalue", api.pushvalue, failed) &&
               bind(library, "lua_type", api.type, failed) &&
               bind(library, "lua_tolstring", api.tolstring, failed) &&
               bind(library, "lua_tonumberx", api.tonumberx, failed) &&
               bind(library, "lua_tointegerx", api.tointegerx, failed) &&
               bind(library, "lua_isinteger", api.isinteger, failed) &&
               bind(library, "lua_toboolean", api.toboolean, failed) &&
               bind(library, "lua_pushlstring", api.pushlstring, failed) &&
               bind(library, "lua_pushinteger", api.pushinteger, failed) &&
               bind(library, "lua_pushnumber", api.pushnumber, failed) &&
               bind(library, "lua_pushboolean", api.pushboolean, failed) &&
               bind(library, "lua_pushnil", api.pushnil, failed) &&
               bind(library, "lua_setglobal", api.setglobal, failed) &&
               bind(library, "lua_getglobal", api.getglobal, failed) &&
               bind(library, "lua_createtable", api.createtable, failed) &&
               bind(library, "lua_rawgeti", api.rawgeti, failed) &&
               bind(library, "lua_rawseti", api.rawseti, failed) &&
               bind(library, "lua_rawlen", api.rawlen, failed);
    }();
    if (!loaded) {
        why = failed;
        return nullptr;
    }
    return &api;
}

namespace {

// Appends one value to `out` and leaves the stack as high as it was.
void describeOne(const LuaApi& lua, lua_State* state, int index, std::string& out, int depth) {
    switch (lua.type(state, index)) {
        case LUA_TNIL:
            out += "nil";
            break;
        case LUA_TBOOLEAN:
            out += lua.toboolean(state, index) != 0 ? "true" : "false";
            break;
        case LUA_TNUMBER:
            // Lua holds 1 and 1.0 equal, but the text must tell them apart: "i1" against
            // "f0x1p+0".
            if (lua.isinteger(state, index) != 0) {
                out += "i" + std::to_string(lua.tointegerx(state, index, nullptr));
            } else {
                char bits[40];
                std::snprintf(bits, sizeof bits, "f%a", lua.tonumberx(state, index, nullptr));
                out += bits;
            }
            break;
        case LUA_TSTRING: {
            std::size_t size = 0;
            const char* text = lua.tolstring(state, index, &size);
            // The length comes first so that a space inside a string cannot pass for a separator:
            // "a b" is "s3:a b", while "a" and "b" are "s1:a s1:b". Zero bytes are kept, as the
            // size is passed on.
            out += "s" + std::to_string(size) + ":";
            out.append(text, size);
            break;
        }
        case LUA_TTABLE: {
            // Tables at depths 0, 1 and 2 are written out and a fourth level is cut, which also
            // ends a table that contains itself.
            if (depth > 2) {
                out += "{...}";
                break;
            }
            // A negative index would shift with each element pushed, so it is made absolute: with
            // 5 values on the stack, -1 becomes 5 + -1 + 1 = 5.
            const int table = index < 0 ? lua.gettop(state) + index + 1 : index;
            const auto length = static_cast<Integer>(lua.rawlen(state, table));
            out += "{";
            for (Integer i = 1; i <= length; ++i) {
                // Raw access runs no metamethods, so a chunk's own table cannot run code or raise
                // an error while it is being described.
                lua.rawgeti(state, table, i);
                describeOne(lua, state, -1, out, depth + 1);
                lua.settop(state, -2);
                out += i < length ? "," : "";
            }
            out += "}";
            break;
        }
        default:
            out += "?";  // a function or other: only its kind compares
    }
}

}  // namespace

// Gives an empty string when `first` is above the top, so a chunk returning nothing reads "ok "
// with the space.
std::string describe(const LuaApi& lua, lua_State* state, int first) {
    std::string out;
    for (int i = first; i <= lua.gettop(state); ++i) {
        out += i > first ? " " : "";
        describeOne(lua, state, i, out, 0);
    }
    return out;
}

std::string runChunk(const LuaApi& lua, lua_State* state, const std::string& chunk,
                     const Argument* arguments, std::size_t count) {
    // Whatever lies at or below this height belongs to the caller; both ways out cut the stack
    // back to it.
    const int base = lua.gettop(state);
    // Mode "t" refuses precompiled chunks. A failed load pushes its message in place of the
    // function, so it sits at base + 1.
    if (lua.loadbufferx(state, chunk.data(), chunk.size(), "=chunk", "t") != LUA_OK) {
        std::string out = "compile " + describe(lua, state, base + 1);
        lua.settop(state, base);
        return out;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Argument& a = arguments[i];
        switch (a.kind) {
            case Argument::Kind::nil:
                lua.pushnil(state);
                break;
            case Argument::Kind::integer:
                lua.pushinteger(state, a.integer);
                break;
            case Argument::Kind::number:
                lua.pushnumber(state, a.number);
                break;
            case Argument::Kind::string:
                lua.pushlstring(state, a.text.data(), a.text.size());
                break;
            case Argument::Kind::boolean:
                lua.pushboolean(state, a.integer != 0 ? 1 : 0);
                break;
        }
    }
    // The function and its arguments are replaced by all the results, or by one error value,
    // starting at base + 1: "return 1, 'a'" gives "ok i1 s1:a".
    const int status = lua.pcallk(state, static_cast<int>(count), LUA_MULTRET, 0, 0, nullptr);
    std::string out = (status == LUA_OK ? "ok " : "error ") + describe(lua, state, base + 1);
    lua.settop(state, base);
    return out;
}

std::string asTheBuiltLuaSays(std::string described) {
    for (const char* name : {"'table.remove'", "'remove'"}) {
        const std::string before =
            std::string("bad argument #1 to ") + name + " (position out of bounds)";
        const std::string after =
            std::string("bad argument #2 to ") + name + " (position out of bounds)";
        // Both texts are equally long, so the length that describe wrote before the message stays
        // true.
        for (std::size_t at = described.find(before); at != std::string::npos;
             at = described.find(before, at + after.size())) {
            described.replace(at, before.size(), after);
        }
    }
    return described;
}

namespace {

// Carries the job through a single pointer; chunk and arguments are borrowed and must outlive the
// run.
struct InSandbox {
    const std::string* chunk;
    const Argument* arguments;
    std::size_t count;
    std::string out;
};

int inSandbox(lua_State* state) {
    auto* job = static_cast<InSandbox*>(lua_touserdata(state, 1));
    // The job's pointer has been read by now, and clearing it lets the chunk start on an empty
    // stack.
    lua_settop(state, 0);
    job->out = runChunk(ours(), state, *job->chunk, job->arguments, job->count);
    return 0;
}

}  // namespace

std::string runInSandbox(const std::string& chunk, const Argument* arguments, std::size_t count,
                         const script::Budget& budget) {
    // A new sandbox for each call, so globals set by one chunk are not seen by the next.
    script::Sandbox sandbox("test.lua", budget, 7);
    InSandbox job{&chunk, arguments, count, {}};
    // An error the chunk raises and runChunk catches still counts as a completed run and comes
    // back as "error ..."; only when run returns false is `out` dropped for the sandbox's own
    // line.
    if (!sandbox.run(inSandbox, &job, 0)) {
        return "failed " + sandbox.error();
    }
    return job.out;
}

}  // namespace reference
