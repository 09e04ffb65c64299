// The script's own table functions (insert, remove, move, concat, unpack,
// sort): what each gives, held to Lua's own; what each charges of the
// call's budget; and how many comparisons a sort makes at worst.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>

#include "reference_lua.h"
#include "script/budget.h"

namespace {

using reference::Argument;

// A chunk as the sandbox runs it, and as Debian's Lua runs it where it can
// be loaded (the empty string where it cannot).
std::string inDebian(const std::string& chunk) {
    std::string why;
    const reference::LuaApi* debian = reference::debian(why);
    if (debian == nullptr) {
        return "";
    }
    lua_State* state = debian->newstate();
    debian->openlibs(state);
    std::string out = reference::runChunk(*debian, state, chunk, nullptr, 0);
    debian->close(state);
    return reference::asTheBuiltLuaSays(out);
}

struct TableCase {
    const char* name;
    std::string chunk;
    const char* expected;  // as reference::runChunk describes it
};

// A list whose every get, set and length is logged, for the order Lua does them in.
const std::string logged =
    "local log, back = {}, {1, 2, 3} local p = setmetatable({}, {"
    "__index = function(_, k) log[#log + 1] = 'get' .. k return back[k] end, "
    "__newindex = function(_, k, v) log[#log + 1] = 'set' .. k .. '=' .. tostring(v) "
    "back[k] = v end, "
    "__len = function() log[#log + 1] = 'len' return #back end}) ";

// Each case's text is what Lua 5.4.4, as Debian ships it, gives.
const TableCase cases[] = {
    // table.insert
    {"InsertAppends", "local t = {1, 2} table.insert(t, 3) return t", "ok {i1,i2,i3}"},
    {"InsertShiftsUp", "local t = {1, 2, 3} table.insert(t, 2, 'x') return t",
     "ok {i1,s1:x,i2,i3}"},
    {"InsertAtOnePastTheEnd", "local t = {1} table.insert(t, 2, 'x') return t", "ok {i1,s1:x}"},
    {"InsertAtANumeral", "local t = {1} table.insert(t, '1', 'x') return t", "ok {s1:x,i1}"},
    {"InsertOutOfBounds",
     "return select(2, pcall(table.insert, {1}, 0, 'x')), "
     "select(2, pcall(table.insert, {1}, 3, 'x'))",
     "ok s58:bad argument #2 to 'table.insert' (position out of bounds) "
     "s58:bad argument #2 to 'table.insert' (position out of bounds)"},
    {"InsertWithTheWrongNumberOfArguments",
     "return select(2, pcall(table.insert, {})), select(2, pcall(table.insert, {}, 1, 2, 3))",
     "ok s37:wrong number of arguments to 'insert' s37:wrong number of arguments to 'insert'"},
    {"InsertIntoNil", "table.insert(nil, 1)",
     "error s62:chunk:1: bad argument #1 to 'insert' (table expected, got nil)"},
    // A string has __index but neither __newindex nor __len.
    {"InsertIntoAString", "table.insert('abc', 1)",
     "error s65:chunk:1: bad argument #1 to 'insert' (table expected, got string)"},
    {"InsertAtANonInteger",
     "return select(2, pcall(table.insert, {}, 1.5, 'x')), "
     "select(2, pcall(table.insert, {}, 'x', 'x'))",
     "ok s72:bad argument #2 to 'table.insert' (number has no integer representation) "
     "s63:bad argument #2 to 'table.insert' (number expected, got string)"},
    // One past the greatest length is the least integer.
    {"InsertAfterTheGreatestLength",
     "local t = setmetatable({}, {__len = function() return math.maxinteger end}) "
     "table.insert(t, 'x') table.insert(t, math.maxinteger, 'y') "
     "return rawget(t, math.mininteger), rawget(t, math.maxinteger)",
     "ok s1:x s1:y"},
    {"InsertIntoANegativeLength",
     "local t = setmetatable({[-5] = 'a'}, {__len = function() return -5 end}) "
     "table.insert(t, -5, 'x') table.insert(t, 'y') "
     "return t[-5], t[-4], select(2, pcall(table.insert, t, -2, 'z'))",
     "ok s1:x s1:y s58:bad argument #2 to 'table.insert' (position out of bounds)"},
    {"InsertThroughMetamethods",
     logged + "table.insert(p, 2, 'x') return table.concat(log, ' '), back",
     "ok s34:len get3 set4=3 get2 set3=2 set2=x {i1,s1:x,i2,i3}"},
    {"InsertWithALengthNotAnInteger",
     "table.insert(setmetatable({}, {__len = function() return 1.5 end}), 'x')",
     "error s40:chunk:1: object length is not an integer"},

    // table.remove
    {"RemoveTheLast", "local t = {1, 2, 3} return table.remove(t), t", "ok i3 {i1,i2}"},
    {"RemoveShiftsDown", "local t = {1, 2, 3} return table.remove(t, 1), t", "ok i1 {i2,i3}"},
    // An empty list's last is at 0.
    {"RemoveFromAnEmptyList", "local t = {[0] = 'z'} return table.remove(t), t[0], #t",
     "ok s1:z nil i0"},
    {"RemoveOnePastTheEnd",
     "local t = setmetatable({1, 2, [4] = 4}, {__len = function() return 2 end}) "
     "return table.remove(t, 3), t[1], t[2], t[3], t[4]",
     "ok nil i1 i2 nil i4"},
    {"RemoveAtZeroOrPastTheEndOfAnEmptyList",
     "return table.remove({}, 0), table.remove({}, 1), select(2, pcall(table.remove, {}, 2))",
     "ok nil nil s58:bad argument #2 to 'table.remove' (position out of bounds)"},
    {"RemoveOutOfBounds",
     "return select(2, pcall(table.remove, {1, 2, 3}, 0)), "
     "select(2, pcall(table.remove, {1}, math.mininteger))",
     "ok s58:bad argument #2 to 'table.remove' (position out of bounds) "
     "s58:bad argument #2 to 'table.remove' (position out of bounds)"},
    {"RemoveFromNil", "table.remove(nil)",
     "error s62:chunk:1: bad argument #1 to 'remove' (table expected, got nil)"},
    {"RemoveAtAWord", "table.remove({}, 'a')",
     "error s66:chunk:1: bad argument #2 to 'remove' (number expected, got string)"},
    {"RemoveFromANegativeLength",
     "local t = setmetatable({[-5] = 'a', 'b'}, {__len = function() return -5 end}) "
     "return table.remove(t), rawget(t, -5), table.remove(t, 1), rawget(t, 1)",
     "ok s1:a nil s1:b nil"},
    {"RemoveThroughMetamethods", logged + "return table.remove(p, 1), table.concat(log, ' '), back",
     "ok i1 s41:len get1 get2 set1=2 get3 set2=3 set3=nil {i2,i3}"},

    // table.move
    {"MoveUpOverItself", "local t = {1, 2, 3, 4, 5} table.move(t, 1, 3, 2) return t",
     "ok {i1,i1,i2,i3,i5}"},
    {"MoveDownOverItself", "local t = {1, 2, 3, 4, 5} table.move(t, 2, 4, 1) return t",
     "ok {i2,i3,i4,i4,i5}"},
    {"MoveIntoAnotherTable",
     "local u = {} local r = table.move({1, 2, 3}, 1, 3, 2, u) "
     "return r == u, u[1], u[2], u[3], u[4]",
     "ok true nil i1 i2 i3"},
    {"MoveNothing",
     "local t = {1} return table.move(t, 2, 1, math.maxinteger) == t, "
     "table.move(t, math.maxinteger, math.mininteger, 1, nil) == t, t",
     "ok true true {i1}"},
    {"MoveAtTheEndsOfTheIntegers",
     "local t = {[math.maxinteger] = 'a', [math.mininteger] = 'b'} "
     "table.move(t, math.maxinteger, math.maxinteger, 1) "
     "table.move(t, math.mininteger, math.mininteger + 1, math.maxinteger - 1) "
     "return t[1], t[math.maxinteger - 1], t[math.maxinteger]",
     "ok s1:a s1:b nil"},
    {"MoveTooMany",
     "return select(2, pcall(table.move, {}, 0, math.maxinteger, 1)), "
     "select(2, pcall(table.move, {}, math.mininteger, -1, 1))",
     "ok s59:bad argument #3 to 'table.move' (too many elements to move) "
     "s59:bad argument #3 to 'table.move' (too many elements to move)"},
    {"MoveWrappingAround",
     "return select(2, pcall(table.move, {}, 1, 2, math.maxinteger)), "
     "select(2, pcall(table.move, {}, 1, math.maxinteger, 2))",
     "ok s57:bad argument #4 to 'table.move' (destination wrap around) "
     "s57:bad argument #4 to 'table.move' (destination wrap around)"},
    {"MoveFromNil", "table.move(nil, 1, 2, 1)",
     "error s60:chunk:1: bad argument #1 to 'move' (table expected, got nil)"},
    {"MoveIntoANumber", "table.move({}, 1, 2, 1, 7)",
     "error s63:chunk:1: bad argument #5 to 'move' (table expected, got number)"},
    // The positions are looked at before the tables.
    {"MoveByNonIntegers",
     "return select(2, pcall(table.move, nil, 'x', 2, 1)), "
     "select(2, pcall(table.move, nil, 1, 2))",
     "ok s61:bad argument #2 to 'table.move' (number expected, got string) "
     "s63:bad argument #4 to 'table.move' (number expected, got no value)"},
    // A string can be read from (its __index), not written to.
    {"MoveFromAString",
     "return table.move('abc', 1, 2, 1, {}), select(2, pcall(table.move, 'abc', 1, 2, 1))",
     "ok {} s60:bad argument #1 to 'table.move' (table expected, got string)"},
    {"MoveThroughMetamethods",
     "local log = {} "
     "local from = setmetatable({}, {__index = function(_, i) log[#log + 1] = 'get' .. i "
     "return i end}) "
     "local to = setmetatable({}, {__newindex = function(_, i, v) "
     "log[#log + 1] = 'set' .. i .. '=' .. v end}) "
     "table.move(from, 1, 3, 2, to) return table.concat(log, ' ')",
     "ok s35:get1 set2=1 get2 set3=2 get3 set4=3"},
    // Two tables that __eq calls equal are moved as one would be.
    {"MoveBetweenTablesEqualByMetamethod",
     "local log = {} local mt = {__eq = function() log[#log + 1] = 'eq' return true end, "
     "__newindex = function(t, i, v) log[#log + 1] = 'set' .. i rawset(t, i, v) end} "
     "local a, b = setmetatable({1, 2, 3}, mt), setmetatable({}, mt) "
     "table.move(a, 1, 3, 2, b) table.move(a, 1, 3, 5, b) return table.concat(log, ' ')",
     "ok s32:eq set4 set3 set2 set5 set6 set7"},

    // table.concat
    {"ConcatOfStringsAndNumbers", "return table.concat({1, 2.5, 'x', -0.0, 2^53, 1e100}, '-')",
     "ok s38:1-2.5-x--0.0-9.007199254741e+15-1e+100"},
    {"ConcatOfARange",
     "local t = {1, 2, 3} return table.concat(t, ', ', 2), table.concat(t, ', ', 2, 2), "
     "table.concat(t, ', ', 3, 2)",
     "ok s4:2, 3 s1:2 s0:"},
    {"ConcatWithANumberForSeparator", "return table.concat({1, 2}, 5)", "ok s3:152"},
    {"ConcatOfATable", "return table.concat({1, {}, 3})",
     "error s63:chunk:1: invalid value (table) at index 2 in table for 'concat'"},
    {"ConcatPastTheEnd", "return table.concat({1, 2, 3}, '', 1, 4)",
     "error s61:chunk:1: invalid value (nil) at index 4 in table for 'concat'"},
    {"ConcatOfABoolean", "return table.concat({true})",
     "error s65:chunk:1: invalid value (boolean) at index 1 in table for 'concat'"},
    {"ConcatUpToTheGreatestInteger", "return table.concat({}, '', -1, math.maxinteger)",
     "error s62:chunk:1: invalid value (nil) at index -1 in table for 'concat'"},
    {"ConcatAtTheEndsOfTheIntegers",
     "local t = {[math.maxinteger] = 'a', [math.maxinteger - 1] = 'b', [math.mininteger] = 'c'} "
     "return table.concat(t, ',', math.maxinteger - 1, math.maxinteger), "
     "table.concat(t, ',', math.mininteger, math.mininteger), "
     "table.concat(t, ',', math.maxinteger, math.mininteger), "
     "select(2, pcall(table.concat, {}, '', math.maxinteger, math.maxinteger))",
     "ok s3:b,a s1:c s0: "
     "s70:invalid value (nil) at index 9223372036854775807 in table for 'concat'"},
    {"ConcatOfNil", "table.concat(nil)",
     "error s62:chunk:1: bad argument #1 to 'concat' (table expected, got nil)"},
    {"ConcatOfAString", "table.concat('abc', '', 1, 0)",
     "error s65:chunk:1: bad argument #1 to 'concat' (table expected, got string)"},
    {"ConcatByArgumentsOfTheWrongType",
     "return select(2, pcall(table.concat, {}, {})), select(2, pcall(table.concat, {}, '', 'x')), "
     "select(2, pcall(table.concat, {}, '', 1, 1.5))",
     "ok s62:bad argument #2 to 'table.concat' (string expected, got table) "
     "s63:bad argument #3 to 'table.concat' (number expected, got string) "
     "s72:bad argument #4 to 'table.concat' (number has no integer representation)"},
    // The length is asked for even where the range is given.
    {"ConcatThroughMetamethods",
     logged + "return table.concat(p, '|'), table.concat(p, '|', 2, 3), table.concat(log, ' ')",
     "ok s5:1|2|3 s3:2|3 s32:len get1 get2 get3 len get2 get3"},

    // table.unpack
    {"UnpackAll", "return table.unpack({1, 2, 3})", "ok i1 i2 i3"},
    {"UnpackARange",
     "local t = {1, 2, 3} return select('#', table.unpack(t, 3, 2)), table.unpack(t, -1, 1)",
     "ok i0 nil nil i1"},
    // Unpack asks nothing of its list but what the range needs.
    {"UnpackNothingOfNil", "return select('#', table.unpack(nil, 1, 0))", "ok i0"},
    {"UnpackOfNil", "return table.unpack(nil, 1, 1)", "error s28:attempt to index a nil value"},
    {"UnpackAllOfNil", "return table.unpack(nil)",
     "error s36:attempt to get length of a nil value"},
    {"UnpackAString", "return table.unpack('abc')", "ok nil nil nil"},
    {"UnpackTooMany",
     "return select(2, pcall(table.unpack, {}, 1, 1e7)), "
     "select(2, pcall(table.unpack, {}, math.mininteger, math.maxinteger)), "
     "select(2, pcall(table.unpack, {}, 1, math.maxinteger))",
     "ok s26:too many results to unpack s26:too many results to unpack "
     "s26:too many results to unpack"},
    {"UnpackAtTheEndsOfTheIntegers",
     "local t = {[math.maxinteger] = 'a', [math.mininteger] = 'b'} "
     "return table.unpack(t, math.maxinteger, math.maxinteger), "
     "table.unpack(t, math.mininteger, math.mininteger + 1)",
     "ok s1:a s1:b nil"},
    {"UnpackByNonIntegers",
     "return select(2, pcall(table.unpack, {}, 'x')), select(2, pcall(table.unpack, {}, 1, "
     "'x')), select(2, pcall(table.unpack, {}, 1.5))",
     "ok s63:bad argument #2 to 'table.unpack' (number expected, got string) "
     "s63:bad argument #3 to 'table.unpack' (number expected, got string) "
     "s72:bad argument #2 to 'table.unpack' (number has no integer representation)"},
    // The length is asked for only where the range's end is not given.
    {"UnpackThroughMetamethods",
     logged + "local a, b = table.unpack(p) local c, d = table.unpack(p, 2, 3) "
              "return a, b, c, d, table.concat(log, ' ')",
     "ok i1 i2 i2 i3 s28:len get1 get2 get3 get2 get3"},

    // table.sort
    {"SortNumbers",
     "local t = {3, 1, 2, 5, 4, -1, 0.5, 2^63, math.mininteger} table.sort(t) return t",
     "ok {i-9223372036854775808,i-1,f0x1p-1,i1,i2,i3,i4,i5,f0x1p+63}"},
    {"SortStrings", "local t = {'b', 'a', 'ab', '', 'B', 'a'} table.sort(t) return t",
     "ok {s0:,s1:B,s1:a,s1:a,s2:ab,s1:b}"},
    {"SortByAComparator",
     "local t = {3, 1, 2, 5, 4} table.sort(t, function(a, b) return a > b end) return t",
     "ok {i5,i4,i3,i2,i1}"},
    {"SortWithANilComparator", "local t = {2, 1} table.sort(t, nil) return t", "ok {i1,i2}"},
    {"SortByLessThanMetamethods",
     "local mt = {__lt = function(a, b) return a.k < b.k end} local t = {} "
     "for i, k in ipairs({4, 2, 5, 1, 3}) do t[i] = setmetatable({k = k}, mt) end "
     "table.sort(t) local keys = {} for i, v in ipairs(t) do keys[i] = v.k end return keys",
     "ok {i1,i2,i3,i4,i5}"},
    {"SortThroughMetamethods",
     "local back = {3, 1, 2} local p = setmetatable({}, {__index = back, __newindex = back, "
     "__len = function() return #back end}) table.sort(p) return back, rawlen(p)",
     "ok {i1,i2,i3} i0"},
    // With fewer than two elements nothing is compared, and the comparator is not looked at.
    {"SortTooFewToCompare", "local t = {1} table.sort({}, 1) table.sort(t, 1) return t", "ok {i1}"},
    {"SortByANumber", "table.sort({2, 1}, 1)",
     "error s66:chunk:1: bad argument #2 to 'sort' (function expected, got number)"},
    {"SortNil", "table.sort(nil)",
     "error s60:chunk:1: bad argument #1 to 'sort' (table expected, got nil)"},
    {"SortAString", "table.sort('abc')",
     "error s63:chunk:1: bad argument #1 to 'sort' (table expected, got string)"},
    // Too many is told before a comparator that is not one.
    {"SortTooMany",
     "local function long(n) return setmetatable({}, {__len = function() return n end}) end "
     "return select(2, pcall(table.sort, long(math.maxinteger), 1)), "
     "select(2, pcall(table.sort, long(2^31 - 1)))",
     "ok s47:bad argument #1 to 'table.sort' (array too big) "
     "s47:bad argument #1 to 'table.sort' (array too big)"},
    {"SortTables", "table.sort({{}, {}})", "error s35:attempt to compare two table values"},
    {"SortByAFailingComparator", "table.sort({3, 1, 2}, function() error('no order') end)",
     "error s17:chunk:1: no order"},
};

// ctest names each case, and so does a failure.
void PrintTo(const TableCase& c, std::ostream* out) {
    *out << c.name;
}

class TableFunction : public testing::TestWithParam<TableCase> {};

TEST_P(TableFunction, GivesWhatLuaGives) {
    const TableCase& c = GetParam();
    EXPECT_EQ(reference::runInSandbox(c.chunk, nullptr, 0), c.expected);
    std::string why;
    if (reference::debian(why) == nullptr) {
        GTEST_SKIP() << why;
    }
    EXPECT_EQ(inDebian(c.chunk), c.expected) << "in Debian's Lua";
}

INSTANTIATE_TEST_SUITE_P(, TableFunction, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<TableCase>& info) {
                             return std::string(info.param.name);
                         });

// What Lua leaves open and this sort does: with an order that is no strict
// weak order it ends, in bounds, with the list a permutation of itself,
// and <= still sorts. A comparator that fails part way leaves a
// permutation too. (Lua's own may raise "invalid order function for
// sorting" for some of these; the manual says nothing of the outcome.)
struct Inconsistent {
    const char* name;
    const char* comparator;
    const char* ended;  // what the sort's pcall said first
};

const Inconsistent inconsistent[] = {
    {"AlwaysTrue", "function() return true end", "true"},
    {"AtRandom", "function() return math.random() < 0.5 end", "true"},
    {"FailingPartWay",
     "function(a, b) calls = calls + 1 if calls > 150 then error('no more') end return a < b "
     "end",
     "false"},
};

void PrintTo(const Inconsistent& c, std::ostream* out) {
    *out << c.name;
}

class TableSortByAnInconsistentOrder : public testing::TestWithParam<Inconsistent> {};

TEST_P(TableSortByAnInconsistentOrder, EndsWithAPermutation) {
    const std::string chunk =
        "calls = 0 local t, count = {}, {} "
        "for i = 1, 200 do t[i] = i % 17 count[t[i]] = (count[t[i]] or 0) + 1 end "
        "local ended = pcall(table.sort, t, " +
        std::string(GetParam().comparator) +
        ") for i = 1, 200 do count[t[i]] = count[t[i]] - 1 end "
        "for v = 0, 16 do if count[v] ~= 0 then return 'not a permutation' end end "
        "return #t, rawget(t, 0), rawget(t, 201), ended";
    EXPECT_EQ(reference::runInSandbox(chunk, nullptr, 0),
              std::string("ok i200 nil nil ") + GetParam().ended);
}

INSTANTIATE_TEST_SUITE_P(, TableSortByAnInconsistentOrder, testing::ValuesIn(inconsistent),
                         [](const testing::TestParamInfo<Inconsistent>& info) {
                             return std::string(info.param.name);
                         });

TEST(TableSort, SortsByANonStrictOrder) {
    const char* chunk =
        "local t = {} for i = 1, 300 do t[i] = (i * 7919) % 10 end "
        "table.sort(t, function(a, b) return a <= b end) "
        "for i = 2, #t do if t[i] < t[i - 1] then return i end end return #t";
    EXPECT_EQ(reference::runInSandbox(chunk, nullptr, 0), "ok i300");
}

// Too many results are refused before any room is made for them: Lua
// would first grow the stack to its greatest, 16 MiB, only to refuse them.
TEST(TableUnpack, RefusesTooManyResultsWithoutMakingRoomForThem) {
    const script::Budget budget{1'000'000, 8u << 20, std::chrono::seconds(20)};
    EXPECT_EQ(reference::runInSandbox("return select(2, pcall(table.unpack, {}, 1, 1e7))", nullptr,
                                      0, budget),
              "ok s26:too many results to unpack");
}

// Inputs that drive some sorts to n² comparisons; this one stays under
// 2·n·log2 n (a heapsort's bound: at most two comparisons a level per sift).
struct SortInput {
    const char* name;
    const char* fill;  // fills t[1..n]
};

const SortInput inputs[] = {
    {"Ascending", "for i = 1, n do t[i] = i end"},
    {"Descending", "for i = 1, n do t[i] = n - i end"},
    {"AllEqual", "for i = 1, n do t[i] = 7 end"},
    {"FewDistinct", "for i = 1, n do t[i] = i % 3 end"},
    {"OrganPipe", "for i = 1, n do t[i] = math.min(i, n - i) end"},
    // Musser's sequence against a quicksort's median of three.
    {"MedianOfThreeKiller",
     "local k = n // 2 for i = 1, k do if i % 2 == 1 then t[i] = i t[i + 1] = k + i end "
     "t[k + i] = 2 * i end"},
    {"Scattered",
     "local x = 1 for i = 1, n do x = (x * 1103515245 + 12345) % 2147483648 t[i] = x end"},
};

void PrintTo(const SortInput& c, std::ostream* out) {
    *out << c.name;
}

class TableSortComparisons : public testing::TestWithParam<SortInput> {};

TEST_P(TableSortComparisons, AreAtMostTwiceNLog2N) {
    constexpr int n = 1000;
    const std::string chunk =
        "local n = ... local t = {} " + std::string(GetParam().fill) +
        " local calls = 0 table.sort(t, function(a, b) calls = calls + 1 return a < b end) "
        "for i = 2, n do if t[i] < t[i - 1] then return 'unsorted at ' .. i end end "
        "return calls";
    const Argument size = Argument::of(n);
    const std::string out = reference::runInSandbox(chunk, &size, 1);
    ASSERT_EQ(out.rfind("ok i", 0), 0u) << out;
    const long calls = std::stol(out.substr(4));
    EXPECT_GE(calls, n - 1);  // each element compared at least once
    EXPECT_LE(calls, static_cast<long>(2 * n * std::log2(n)));
}

INSTANTIATE_TEST_SUITE_P(, TableSortComparisons, testing::ValuesIn(inputs),
                         [](const testing::TestParamInfo<SortInput>& info) {
                             return std::string(info.param.name);
                         });

// Each function's charge, alone: a chunk of a few instructions whose
// other costs are far below the budget, run on a size just under what the
// budget allows and on one just over it.
struct Charge {
    const char* name;
    const char* chunk;  // of n, its argument
    long long under;
    const char* underGives;
    long long over;
};

constexpr std::int64_t chargeBudget = 100'000;

// An element moved, taken or put costs 4 instructions: 25,001 of them are
// over the budget whatever else the chunk costs.
const Charge charges[] = {
    {"MoveByElement", "local n = ... return #table.move({}, 1, n, 1)", 24'000, "ok i0", 25'001},
    {"InsertByElementShifted",
     "local n = ... local t = setmetatable({}, {__len = function() return n end}) "
     "table.insert(t, 1, 'x') return rawget(t, 1)",
     24'000, "ok s1:x", 25'001},
    {"RemoveByElementShifted",
     "local n = ... return table.remove(setmetatable({}, {__len = function() return n end}), 1)",
     24'000, "ok nil", 25'001},
    // Room on the stack for n values costs an eighth as much again.
    {"UnpackByElement", "local n = ... return select('#', table.unpack({}, 1, n))", 21'000,
     "ok i21000", 25'001},
    // n numbers (120, three bytes each) cost about 2 instructions each to
    // make; their elements 4 and their bytes 3/16 each to concatenate.
    {"ConcatByElement", "local n = ... return #table.concat({('x'):rep(n):byte(1, -1)})", 15'500,
     "ok i46500", 16'500},
    // Five copies of n bytes and four of the separator, a byte counted as
    // a sixteenth of an instruction: 9·n/16 instructions, against about
    // 0.4·n to make them.
    {"ConcatByByte",
     "local n = ... local s = ('x'):rep(1000):rep(n // 1000) "
     "return #table.concat({s, s, s, s, s}, s)",
     100'000, "ok i900000", 106'000},
    // n equal numbers: about 16·n·log2 n instructions' worth of elements
    // taken, put and compared, against about 2·n to make them.
    {"SortByElementAndComparison",
     "local n = ... local t = {('x'):rep(n):byte(1, -1)} table.sort(t) return #t", 630, "ok i630",
     660},
};

void PrintTo(const Charge& c, std::ostream* out) {
    *out << c.name;
}

class TableCharge : public testing::TestWithParam<Charge> {};

TEST_P(TableCharge, ReachesTheLimitJustPastTheBudget) {
    const Charge& c = GetParam();
    const script::Budget budget{chargeBudget, 64u << 20, std::chrono::seconds(20)};
    const Argument under = Argument::of(c.under);
    EXPECT_EQ(reference::runInSandbox(c.chunk, &under, 1, budget), c.underGives);
    const Argument over = Argument::of(c.over);
    EXPECT_EQ(reference::runInSandbox(c.chunk, &over, 1, budget),
              "failed test.lua:1: instruction limit reached (100000 per call)");
}

INSTANTIATE_TEST_SUITE_P(, TableCharge, testing::ValuesIn(charges),
                         [](const testing::TestParamInfo<Charge>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
