/*
 * Places a key in a table's walking order by reading Lua's own structs, leaving the Lua stack as
 * it was.
 */
#include "script/internals.h"

#include "script/lua_api.h"

#include <lobject.h>
#include <lstate.h>
#include <ltable.h>

namespace script {

namespace {

const Table* tableAt(lua_State* lua, int table) {
    return static_cast<const Table*>(lua_topointer(lua, table));
}

}  // namespace

std::int64_t slotOf(lua_State* lua, int table, int key) {
    if (lua_isnil(lua, key)) {
        return 0;
    }
    const Table* t = tableAt(lua, table);
    const unsigned int arraySize = luaH_realasize(t);
    // The table is resolved before this push, which would shift a negative index.
    lua_pushvalue(lua, key);
    const TValue* k = s2v(lua->top.p - 1);
    std::int64_t slot = -1;
    if (ttisinteger(k) && ivalue(k) >= 1 && static_cast<lua_Unsigned>(ivalue(k)) <= arraySize) {
        slot = ivalue(k);
    } else {
        // A node begins with its value, so a hash hit's address is its node's; a missing key
        // yields Lua's shared absent value, outside the nodes.
        const auto* value = reinterpret_cast<const Node*>(luaH_get(const_cast<Table*>(t), k));
        const Node* nodes = t->node;
        if (value >= nodes && value < nodes + sizenode(t)) {
            // With 4 array slots, node 2 is slot 4 + 2 + 1 = 7.
            slot = static_cast<std::int64_t>(arraySize) + (value - nodes) + 1;
        }
    }
    lua_pop(lua, 1);
    return slot;
}

std::int64_t slotCount(lua_State* lua, int table) {
    const Table* t = tableAt(lua, table);
    // An empty hash part still counts as one, Lua's dummy node.
    return static_cast<std::int64_t>(luaH_realasize(t)) + sizenode(t);
}

bool isStack(lua_State* lua, const void* block) {
    return block == lua->stack.p;
}

}  // namespace script
