#pragma once

#include <cstdint>

struct lua_State;

// What the program reads of Lua's own internals, which its C API does not
// give, in one place.
namespace script {

// How far into a table's slots next() has walked, as Lua walks them: its
// array part, then its hash part. The work of a next() is the slots from
// one key's to the next's, empty ones included, which no count sees.

// The slot of the key at `key` in the table at `table`, from 1; 0 for nil,
// and -1 for a key the table does not hold.
std::int64_t slotOf(lua_State* lua, int table, int key);
// All of the table's slots.
std::int64_t slotCount(lua_State* lua, int table);

// Whether `block` is the state's stack: while Lua moves it, no frame of the
// stack can be read.
bool isStack(lua_State* lua, const void* block);

}  // namespace script
