// The table library's functions that work in proportion to their arguments:
// insert, remove, move, concat, unpack and sort. Each element they take
// from a list, put into one, move or compare is counted against the call's
// budget before it is touched, so that a call whose arguments ask for more
// than the budget stops at once with the limit rather than running long.
// A Lua function they call (a comparator, a metamethod) is counted by the
// hook as any of the script's own code is. table.pack stays Lua's own: it
// does a constant amount of work for each argument it was given.
//
// What an element costs: moving one (a get and a set), taking one out or
// putting one in is instructionsPerElement, a little under what the same
// step costs written in Lua (a loop of `a[i + d] = b[i]` takes five
// instructions a turn). In a sort each element taken from the list, each
// put back and each comparison counts one such step. concat also counts
// the bytes it copies.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "script/lua_api.h"
#include "script/sandbox.h"

namespace script {

namespace {

using Unsigned = lua_Unsigned;

// Charges `elements` steps before they are taken. A count no budget could
// cover reaches the limit without overflowing.
void charge(lua_State* lua, Unsigned elements) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr auto affordable = static_cast<Unsigned>(most / instructionsPerElement);
    spend(lua, elements > affordable
                   ? most
                   : static_cast<std::int64_t>(elements) * instructionsPerElement);
}

// What a function does with the value that stands for its list.
enum Use : std::uint8_t { reads = 1, writes = 2, measures = 4 };

// A table will do for any use; any other value only where its metatable
// has the field for each use (looked up raw, as Lua does), so that the
// error is the argument's type and not a failed index somewhere inside.
void checkList(lua_State* lua, int argument, unsigned uses) {
    if (lua_type(lua, argument) == LUA_TTABLE) {
        return;
    }
    const struct {
        Use use;
        const char* field;
    } fields[] = {{reads, "__index"}, {writes, "__newindex"}, {measures, "__len"}};
    bool usable = false;
    if (lua_getmetatable(lua, argument) != 0) {
        usable = true;
        for (const auto& f : fields) {
            if (usable && (uses & f.use) != 0) {
                lua_pushstring(lua, f.field);
                usable = lua_rawget(lua, -2) != LUA_TNIL;
                lua_pop(lua, 1);
            }
        }
        lua_pop(lua, 1);
    }
    if (!usable) {
        luaL_checktype(lua, argument, LUA_TTABLE);  // raises "table expected, got ..."
    }
}

// The list's length, by the length operator (its __len included).
lua_Integer lengthOf(lua_State* lua, int argument, unsigned uses) {
    checkList(lua, argument, uses | measures);
    return luaL_len(lua, argument);
}

// Positions are compared as Lua compares them: unsigned, so that one test
// bounds both ends and a length near either end of the integers wraps
// rather than overflows.
Unsigned asUnsigned(lua_Integer i) {
    return static_cast<Unsigned>(i);
}

// table.insert(list, [position,] value)
int insertInto(lua_State* lua) {
    const lua_Integer size = lengthOf(lua, 1, reads | writes);
    const auto end = static_cast<lua_Integer>(asUnsigned(size) + 1u);  // where a value is appended
    lua_Integer position = end;
    switch (lua_gettop(lua)) {
        case 2:
            break;
        case 3:
            position = luaL_checkinteger(lua, 2);
            luaL_argcheck(lua, asUnsigned(position) - 1u < asUnsigned(end), 2,
                          "position out of bounds");
            break;
        default:
            return luaL_error(lua, "wrong number of arguments to 'insert'");
    }
    const Unsigned shifted = end > position ? asUnsigned(end) - asUnsigned(position) : 0;
    charge(lua, shifted + 1);
    for (lua_Integer i = end; i > position; --i) {
        lua_geti(lua, 1, i - 1);
        lua_seti(lua, 1, i);
    }
    lua_seti(lua, 1, position);  // the value, on top
    return 0;
}

// table.remove(list [, position])
int removeFrom(lua_State* lua) {
    const lua_Integer size = lengthOf(lua, 1, reads | writes);
    lua_Integer position = luaL_optinteger(lua, 2, size);
    if (position != size) {
        luaL_argcheck(lua, asUnsigned(position) - 1u <= asUnsigned(size), 2,
                      "position out of bounds");
    }
    const Unsigned shifted = position < size ? asUnsigned(size) - asUnsigned(position) : 0;
    charge(lua, shifted + 1);
    lua_geti(lua, 1, position);  // the result
    for (; position < size; ++position) {
        lua_geti(lua, 1, position + 1);
        lua_seti(lua, 1, position);
    }
    lua_pushnil(lua);
    lua_seti(lua, 1, position);
    return 1;
}

// table.move(from, first, last, to [, destination])
int moveElements(lua_State* lua) {
    const lua_Integer first = luaL_checkinteger(lua, 2);
    const lua_Integer last = luaL_checkinteger(lua, 3);
    const lua_Integer to = luaL_checkinteger(lua, 4);
    const int destination = lua_isnoneornil(lua, 5) ? 1 : 5;
    checkList(lua, 1, reads);
    checkList(lua, destination, writes);
    if (last >= first) {
        // The count, last - first + 1, must be an integer, and so must to + count - 1.
        luaL_argcheck(lua, first > 0 || last < LUA_MAXINTEGER + first, 3,
                      "too many elements to move");
        const lua_Integer count = last - first + 1;
        luaL_argcheck(lua, to <= LUA_MAXINTEGER - count + 1, 4, "destination wrap around");
        charge(lua, asUnsigned(count));
        // Backwards only where the destination starts inside the source.
        const bool forwards = to > last || to <= first ||
                              (destination != 1 && lua_compare(lua, 1, destination, LUA_OPEQ) == 0);
        for (lua_Integer i = 0; i < count; ++i) {
            const lua_Integer offset = forwards ? i : count - 1 - i;
            lua_geti(lua, 1, first + offset);
            lua_seti(lua, destination, to + offset);
        }
    }
    lua_pushvalue(lua, destination);
    return 1;
}

// Bytes copied into concat's result, counted in whole instructions'
// worth as they add up.
class Copied {
  public:
    explicit Copied(lua_State* lua) : lua(lua) {}
    void add(std::size_t size) {
        const Unsigned before = bytes / bytesPerInstruction;
        bytes += size;
        spend(lua, static_cast<std::int64_t>(bytes / bytesPerInstruction - before));
    }

  private:
    lua_State* lua;
    Unsigned bytes = 0;
};

void addElement(lua_State* lua, luaL_Buffer& buffer, Copied& copied, lua_Integer i) {
    charge(lua, 1);
    lua_geti(lua, 1, i);
    if (lua_isstring(lua, -1) == 0) {
        luaL_error(lua, "invalid value (%s) at index %I in table for 'concat'",
                   luaL_typename(lua, -1), static_cast<LUAI_UACINT>(i));
    }
    std::size_t size = 0;
    lua_tolstring(lua, -1, &size);  // a number becomes its text here
    copied.add(size);
    luaL_addvalue(&buffer);
}

// table.concat(list [, separator [, first [, last]]])
int concatenate(lua_State* lua) {
    lua_Integer last = lengthOf(lua, 1, reads);
    std::size_t separatorSize = 0;
    const char* separator = luaL_optlstring(lua, 2, "", &separatorSize);
    lua_Integer i = luaL_optinteger(lua, 3, 1);
    last = luaL_optinteger(lua, 4, last);
    luaL_Buffer buffer;
    luaL_buffinit(lua, &buffer);
    Copied copied(lua);
    // Up to the last but one, so that the count never steps past maxinteger.
    for (; i < last; ++i) {
        addElement(lua, buffer, copied, i);
        copied.add(separatorSize);
        luaL_addlstring(&buffer, separator, separatorSize);
    }
    if (i == last) {
        addElement(lua, buffer, copied, last);
    }
    luaL_pushresult(&buffer);
    return 1;
}

// table.unpack(list [, first [, last]])
int unpackList(lua_State* lua) {
    lua_Integer first = luaL_optinteger(lua, 2, 1);
    const lua_Integer last = lua_isnoneornil(lua, 3) ? luaL_len(lua, 1) : luaL_checkinteger(lua, 3);
    if (first > last) {
        return 0;
    }
    const Unsigned extra = asUnsigned(last) - asUnsigned(first);  // the count less one
    // No stack holds LUAI_MAXSTACK values: so many are refused here, where
    // Lua would first grow the stack to its greatest only to refuse them.
    if (extra >= static_cast<Unsigned>(LUAI_MAXSTACK - 1) ||
        lua_checkstack(lua, static_cast<int>(extra + 1)) == 0) {
        return luaL_error(lua, "too many results to unpack");
    }
    charge(lua, extra + 1);
    for (; first < last; ++first) {
        lua_geti(lua, 1, first);
    }
    lua_geti(lua, 1, last);
    return static_cast<int>(extra + 1);
}

// Heapsort in place, through the table at stack index 1 as the script sees
// it (its metamethods included), with a bottom-up sift: each sift walks
// down to a leaf along the greater children, one comparison a level, then
// finds the sifted element's place from the leaf up, one comparison a
// level again. At most 2·n·log2 n comparisons whatever the input, about
// n·log2 n on most (where most elements are equal, nearer the bound), and
// every choice follows from the comparisons alone: no pivot to pick, by
// chance or otherwise.
//
// Every comparison is made while the list holds each of its elements once,
// so that a comparator that fails leaves a permutation behind. Given an
// inconsistent order (one that is no strict weak order) the sort still
// stays within 1..n and ends after the same bounded number of steps,
// leaving some permutation of the elements; it does not try to tell.
// A comparator that is merely not strict, such as <=, still sorts.
class Heap {
  public:
    // The comparator is at stack index 2, or nil there for Lua's <.
    explicit Heap(lua_State* lua) : lua(lua), custom(!lua_isnil(lua, 2)) {}

    void sort(lua_Integer size) {
        for (lua_Integer root = size / 2; root >= 1; --root) {
            take(root);
            sift(root, size, true);
        }
        for (lua_Integer end = size; end >= 2; --end) {
            take(1);    // the greatest of the heap
            take(end);  // what takes its place
            sift(1, end - 1, false);
            put(end);
        }
    }

  private:
    void take(lua_Integer at) {
        charge(lua, 1);
        lua_geti(lua, 1, at);
    }
    // Puts the value on top of the stack at `at`.
    void put(lua_Integer at) {
        charge(lua, 1);
        lua_seti(lua, 1, at);
    }

    bool less(int a, int b) {
        charge(lua, 1);
        a = lua_absindex(lua, a);
        b = lua_absindex(lua, b);
        if (!custom) {
            return lua_compare(lua, a, b, LUA_OPLT) != 0;
        }
        lua_pushvalue(lua, 2);
        lua_pushvalue(lua, a);
        lua_pushvalue(lua, b);
        lua_call(lua, 2, 1);
        const bool result = lua_toboolean(lua, -1) != 0;
        lua_pop(lua, 1);
        return result;
    }

    // Sifts the value on top of the stack into the heap of positions
    // 1..size from `root` down, and pops it. `atRoot`: it is the value
    // already at `root`, not one to be put there.
    void sift(lua_Integer root, lua_Integer size, bool atRoot) {
        const int sifted = lua_gettop(lua);
        // The greater children down to a leaf, each left on the stack: the
        // path's values are in descending order.
        lua_Integer leaf = root;
        int depth = 0;
        while (leaf <= size / 2) {
            lua_Integer child = 2 * leaf;
            take(child);
            if (child < size) {
                take(child + 1);
                if (less(-2, -1)) {
                    lua_remove(lua, -2);
                    ++child;
                } else {
                    lua_pop(lua, 1);
                }
            }
            leaf = child;
            ++depth;
        }
        // The sifted value goes below the path's values greater than it,
        // which each move up a level. It usually came from a leaf, so its
        // place is sought from the bottom.
        int above = depth;
        while (above > 0 && !less(sifted, sifted + above)) {
            --above;
        }
        for (int level = 1; level <= above; ++level) {
            lua_pushvalue(lua, sifted + level);
            put(leaf >> (depth - level + 1));
        }
        if (above > 0 || !atRoot) {
            lua_pushvalue(lua, sifted);
            put(leaf >> (depth - above));
        }
        lua_settop(lua, sifted - 1);
    }

    lua_State* lua;
    bool custom;
};

// A sift holds a path's values on the stack: at most one a level of a
// heap of fewer than INT_MAX elements, and a comparator call's three.
constexpr int sortSlots = 48;

// table.sort(list [, comparator])
int sortList(lua_State* lua) {
    const lua_Integer size = lengthOf(lua, 1, reads | writes);
    if (size > 1) {
        luaL_argcheck(lua, size < INT_MAX, 1, "array too big");
        if (!lua_isnoneornil(lua, 2)) {
            luaL_checktype(lua, 2, LUA_TFUNCTION);
        }
        lua_settop(lua, 2);
        luaL_checkstack(lua, sortSlots, "too many nested sorts");
        Heap(lua).sort(size);
    }
    return 0;
}

}  // namespace

void openTables(lua_State* lua) {
    const luaL_Reg functions[] = {{"concat", concatenate}, {"insert", insertInto},
                                  {"move", moveElements},  {"remove", removeFrom},
                                  {"sort", sortList},      {"unpack", unpackList},
                                  {nullptr, nullptr}};
    luaL_setfuncs(lua, functions, 0);
}

}  // namespace script
