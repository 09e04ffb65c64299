#pragma once

// Lua's C API as this program's Lua is built: compiled as C++ (the build's
// elevator_lua), so its functions have C++ linkage and an error raised in a
// script unwinds through the program's frames as an exception. Every file of
// ours that calls Lua includes this, never <lua.hpp>, whose extern "C" is
// for a Lua compiled as C.
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
