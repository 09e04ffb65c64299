// string.find, match, gmatch and gsub as a script has them, held to Lua
// 5.4's: each case's text is what Lua gives (from the manual, or taken once
// from Debian's Lua 5.4.4), checked in the sandbox and, where Debian's
// liblua5.4 is at hand, there too, so that the table is Lua's own. Then what
// the calls cost: each reaches a budget a little below its charge and not one
// a little above.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "reference_lua.h"

namespace {

using namespace std::string_literals;

// Tables of script chunks, each with the result it must give, drive one parameterized test; a
// second, smaller table drives a test of cost. A chunk goes through the sandbox first and then,
// where it can be loaded, through Debian's Lua, and both results are compared with the same
// expected text, so a failure shows whether the sandbox or the table departs from Lua. The cost
// test runs each of its chunks twice, under two instruction limits that enclose the expected
// charge. Cases share no interpreter state, so their order does not matter.
struct Case {
    // Becomes the last part of the test's name, so it must be letters, digits or underscores and
    // must differ from the other names in its table; two tables may use the same one.
    const char* name;
    // Lua source held as a C string, so a zero byte in it would cut it short. Cases that need one
    // write \\0, which reaches Lua as its own escape \0.
    const char* chunk;
    // The first word tells whether the chunk returned or raised; its values follow, an integer as
    // i and its digits, a string as s, its length, a colon and its bytes. The length shows where a
    // string ends even if it holds spaces: "ok s3:a-b i1" is a string and a count. It is a
    // std::string because some results hold a zero byte, and those literals need the s suffix or
    // they would end at it. Escapes differ between the two languages: Lua's decimal \127 in a
    // chunk is octal \177 here.
    std::string expected;  // as reference::runChunk describes it
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a case would be printed as the raw bytes of the struct, pointers included, which say
// nothing to a reader.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// Positions count from 1 and the end is included, so an empty match ends one before it starts: at
// the end of 'hello' it is 6 and 5. A start of 6 is still allowed there, 7 is not. A negative
// start counts from the end, so -2 in five characters is 4, and one that falls before the text
// becomes 1. A call that is not last in a return list is cut to its first value, which is why
// Anchor expects "i1 nil" from two finds.
const Case finds[] = {
    {"Plain", "return ('hello world'):find('o w')", "ok i5 i7"},
    {"PlainFlagTakesSpecialsAsThey", "return ('a.b'):find('.', 1, true)", "ok i2 i2"},
    {"PlainFlagAnyTrueValue", "return ('a(b'):find('(', 1, 1)", "ok i2 i2"},
    {"FalsePlainFlagMatches", "return ('a.b'):find('.', 1, false)", "ok i1 i1"},
    // Without a special character a pattern is found as it is, even where
    // it would not read as one.
    {"NoSpecials", "return ('x]y'):find(']')", "ok i2 i2"},
    {"CloseWithoutOpenIsNoSpecial", "return pcall(string.find, 'a)', 'a)')", "ok true i1 i2"},
    {"EmbeddedZero", "return ('a\\0b'):find('\\0', 1, true)", "ok i2 i2"},
    {"NegativeInit", "return ('hello'):find('l', -2)", "ok i4 i4"},
    {"InitBeforeTheStart", "return ('hello'):find('h', -10)", "ok i1 i1"},
    {"InitZero", "return ('hello'):find('l', 0)", "ok i3 i3"},
    {"InitPastTheEnd", "return ('hello'):find('o', 6)", "ok nil"},
    {"EmptyAtTheEnd", "return ('hello'):find('', 6)", "ok i6 i5"},
    {"EmptyPastTheEnd", "return ('hello'):find('', 7)", "ok nil"},
    {"LargestInit", "return ('abc'):find('b', math.maxinteger)", "ok nil"},
    {"SmallestInit", "return ('abc'):find('b', math.mininteger)", "ok i2 i2"},
    {"InitAsFloatAndString", "return ('hello'):find('l', 3.0), ('hello'):find('l', '4')",
     "ok i3 i4 i4"},
    {"NumbersAsStrings", "return string.find(12345, '(%d)(%d)', -3)", "ok i3 i4 s1:3 s1:4"},
    {"Repetition", "return ('hello'):find('l+')", "ok i3 i4"},
    {"Captures", "return ('key = value'):find('(%w+)%s*=%s*(%w+)')", "ok i1 i11 s3:key s5:value"},
    {"PositionCaptures", "return ('flaaap'):find('()aa()')", "ok i3 i4 i3 i5"},
    {"Anchor", "return ('hello'):find('^h'), ('hello'):find('^e')", "ok i1 nil"},
    {"AnchorAtInit", "return ('hello'):find('^l', 3)", "ok i3 i3"},
    {"EndAnchor", "return ('hello'):find('o$'), ('hello'):find('l$')", "ok i5 nil"},
    {"DollarNotLast", "return ('a$b'):find('$b')", "ok i2 i3"},
    {"CaretNotFirst", "return ('a^b'):find('a^')", "ok i1 i2"},
    {"RepetitionSignFirst", "return ('a+b'):gsub('+', '-')", "ok s3:a-b i1"},
};

// Backtracking decides most of the captures. In GreedyGivesBack (a*) first takes all three
// letters, (a+) then finds none, and one is given back, hence aa, a and b. FewestAgainstOptional
// works the other way: (a-) grows from nothing until the optional letter and the end fit, at two.
// Captures are numbered by their opening parenthesis, so in NestedBackReferences %1 is abc and %2
// is b. In BalancedUnclosed the parenthesis at 2 never closes, so the search moves on and finds
// the pair at 4.
const Case matches[] = {
    {"NoCaptureGivesTheMatch", "return ('hello'):match('l+')", "ok s2:ll"},
    {"Fewest", "return ('hello'):match('.-(l+)(.*)')", "ok s2:ll s1:o"},
    {"Nothing", "return ('hello'):match('xyz')", "ok nil"},
    {"Init", "return ('hello'):match('l', -2)", "ok s1:l"},
    {"Trim", "return ('  trim  '):match('^%s*(.-)%s*$')", "ok s4:trim"},
    {"EmptyPositionCapture", "return ('abc'):match('()')", "ok i1"},
    {"EmptyMatch", "return ('abc'):match('a*', 2)", "ok s0:"},
    {"FewestGrows", "return ('aaab'):match('a-b')", "ok s4:aaab"},
    {"GreedyGivesBack", "return ('aaab'):match('(a*)(a+)(b?)')", "ok s2:aa s1:a s1:b"},
    {"FewestAgainstOptional", "return ('aaa'):match('^(a-)(a?)$')", "ok s2:aa s1:a"},
    {"FrontierOfLetters", "return ('THE (quick) fox'):match('%f[%a]%a+')", "ok s3:THE"},
    {"FrontierOfLowerCase", "return ('THE (quick) fox'):match('%f[%l]%a+')", "ok s5:quick"},
    {"FrontierAfter", "return ('THE (quick) fox'):match('%a+%f[%A]', 5)", "ok s5:quick"},
    {"FrontierAtTheEnd", "return ('hello'):match('%f[%z]()')", "ok i6"},
    {"Balanced", "return ('f(a(b)c)d'):match('%b()')", "ok s7:(a(b)c)"},
    {"BalancedUnclosed", "return ('f(a(b)c'):match('%b()')", "ok s3:(b)"},
    {"BalancedBrackets", "return ('[[x]]y]'):match('%b[]')", "ok s5:[[x]]"},
    {"BalancedSameCharacter", "return ('a\"b\"c'):match('%b\"\"')", "ok s3:\"b\""},
    {"BackReference", "return ('say \"hi\" or \\'no\\''):match('([\"\\'])(.-)%1')",
     "ok s1:\" s2:hi"},
    {"NestedBackReferences", "return ('abcabcb'):match('(a(b)c)%1%2')", "ok s3:abc s1:b"},
    {"BackReferenceToAPosition", "return ('aXa'):match('()X%1')", "ok nil"},
    {"LongPattern", "return ('abcdefghijklmnopqrstuvwxyz'):match('abcdefghijklmnopqrstu(.)')",
     "ok s1:v"},
    {"ManyItems", "return ('x'):rep(61):match(('.'):rep(60) .. '()')", "ok i61"},
};

// Each class and its complement, over bytes that tell them apart, in the C
// locale: no byte past 127 is a letter.
const Case classes[] = {
    {"Letters", "return ('A1b2 _'):gsub('%a', '.')", "ok s6:.1.2 _ i2"},
    {"NotLetters", "return ('A1b2 _'):gsub('%A', '.')", "ok s6:A.b... i4"},
    {"Controls", "return ('a\\0b\\127\\31c'):gsub('%c', '.')", "ok s6:a.b..c i3"},
    {"NotControls", "return ('a\\0b\\127\\31c'):gsub('%C', '.')", "ok s6:.\0.\177\037. i3"s},
    {"Digits", "return ('x09y'):gsub('%d', '.')", "ok s4:x..y i2"},
    {"NotDigits", "return ('x09y'):gsub('%D', '.')", "ok s4:.09. i2"},
    {"Printable", "return (' a!\\126\\127'):gsub('%g', '.')", "ok s5: ...\177 i3"},
    {"NotPrintable", "return (' a!\\126\\127'):gsub('%G', '.')", "ok s5:.a!~. i2"},
    {"LowerCase", "return ('aBcD'):gsub('%l', '.')", "ok s4:.B.D i2"},
    {"NotLowerCase", "return ('aBcD'):gsub('%L', '.')", "ok s4:a.c. i2"},
    {"Punctuation", "return ('a,b.c!{}'):gsub('%p', '.')", "ok s8:a.b.c... i5"},
    {"NotPunctuation", "return ('a,b.c!{}'):gsub('%P', '.')", "ok s8:.,...!{} i3"},
    {"Spaces", "return ('a \\t\\n\\v\\f\\rb'):gsub('%s', '.')", "ok s8:a......b i6"},
    {"NotSpaces", "return ('a \\t\\n\\v\\f\\rb'):gsub('%S', '.')", "ok s8:. \t\n\v\f\r. i2"},
    {"UpperCase", "return ('aBcD'):gsub('%u', '.')", "ok s4:a.c. i2"},
    {"NotUpperCase", "return ('aBcD'):gsub('%U', '.')", "ok s4:.B.D i2"},
    {"Alphanumerics", "return ('a1_ B'):gsub('%w', '.')", "ok s5:.._ . i3"},
    {"NotAlphanumerics", "return ('a1_ B'):gsub('%W', '.')", "ok s5:a1..B i2"},
    {"HexDigits", "return ('0fFgG9'):gsub('%x', '.')", "ok s6:...gG. i4"},
    {"NotHexDigits", "return ('0fFgG9'):gsub('%X', '.')", "ok s6:0fF..9 i2"},
    {"Zero", "return ('a\\0b'):gsub('%z', '.')", "ok s3:a.b i1"},
    {"NoLettersPast127", "return ('\\233\\192\\255e'):gsub('%w', '.')", "ok s4:\351\300\377. i1"},
    {"EscapedMagic",
     "local s, n = ('a.b%c'):gsub('%.', '!') return s, n, ('a.b%c'):gsub('%%', '!')",
     "ok s5:a!b%c i1 s5:a.b!c i1"},
    {"AnyCharacter", "return ('a\\0\\255'):gsub('.', '!')", "ok s3:!!! i3"},
};

// Most cases use the subject 'a-z]^', which holds the characters that can have a meaning inside
// brackets, so a sign taken wrongly as special or as itself changes both the text and the count. A
// closing bracket right after the opening one, or after its caret, is a member and does not end
// the set. A hyphen makes a range only between two plain characters: in [%a-%%] it follows a
// class, so letter, hyphen and percent sign all match, giving three.
const Case sets[] = {
    {"Range", "return ('a-z]^'):gsub('[a-c]', '!')", "ok s5:!-z]^ i1"},
    {"BracketFirst", "return ('a-z]^'):gsub('[]a]', '!')", "ok s5:!-z!^ i2"},
    {"ComplementWithBracketFirst", "return ('a-z]^'):gsub('[^]a]', '!')", "ok s5:a!!]! i3"},
    {"CaretNotFirst", "return ('a-z]^'):gsub('[a^]', '!')", "ok s5:!-z]! i2"},
    {"HyphenFirst", "return ('a-z]^'):gsub('[-z]', '!')", "ok s5:a!!]^ i2"},
    {"HyphenLast", "return ('a-z]^'):gsub('[z-]', '!')", "ok s5:a!!]^ i2"},
    {"Escapes", "return ('a-z]^'):gsub('[%]%^]', '!')", "ok s5:a-z!! i2"},
    {"Classes", "return ('a-z]^5'):gsub('[%a%d]', '!')", "ok s6:!-!]^! i3"},
    {"ComplementOfClasses", "return ('a-z]^5'):gsub('[^%a%d]', '!')", "ok s6:a!z!!5 i3"},
    {"EscapedPercent", "return ('ab%cd'):gsub('[%%c]', '!')", "ok s5:ab!!d i2"},
    {"EmptyRange", "return ('abcd'):gsub('[c-a]', '!')", "ok s4:abcd i0"},
    {"ClassThenHyphen", "return ('a-%'):gsub('[%a-%%]', '!')", "ok s3:!!! i3"},
    {"DotIsItself", "local s, n = ('abc'):gsub('[.]', '!') return s, n, ('a.c'):gsub('[.]', '!')",
     "ok s3:abc i0 s3:a!c i1"},
    {"Zero", "return ('a\\0b'):match('[\\0]()')", "ok i3"},
};

// An iterator gives its matches one call at a time, so most chunks join them into one string, with
// marks around each to make empty ones visible. In Fields the match at 1 ends at 2, where an empty
// one is refused, so the next starts at 3; the one at 5 is the empty field between two commas, and
// 6 is the last. EndsWithNothing counts values with select because a finished iterator gives no
// value at all, which a comparison with nil could not tell apart, and it must stay finished when
// called again.
const Case gmatches[] = {
    {"Words",
     "local r = '' for w in ('one two  three'):gmatch('%a+') do r = r .. '[' .. w .. ']' end "
     "return r",
     "ok s17:[one][two][three]"},
    {"Pairs",
     "local r = '' for k, v in ('a=1, b=2'):gmatch('(%w+)=(%w+)') do r = r .. k .. ':' .. v .. "
     "';' end return r",
     "ok s8:a:1;b:2;"},
    // An empty match right after a match is not one.
    {"EmptyMatches",
     "local r = '' for a, b in ('abc'):gmatch('()a*()') do r = r .. a .. '-' .. b .. ' ' end "
     "return r",
     "ok s12:1-2 3-3 4-4 "},
    {"OnlyEmptyMatches",
     "local r = '' for w in ('abc'):gmatch('x*') do r = r .. '[' .. w .. ']' end return r",
     "ok s8:[][][][]"},
    {"Fields",
     "local r = '' for p in ('a,b,,c'):gmatch('()[^,]*') do r = r .. p .. ' ' end return r",
     "ok s8:1 3 5 6 "},
    {"Init",
     "local r = '' for w in ('one two three'):gmatch('%a+', 5) do r = r .. '[' .. w .. ']' end "
     "return r",
     "ok s12:[two][three]"},
    {"NegativeInit",
     "local r = '' for w in ('one two three'):gmatch('%a+', -5) do r = r .. '[' .. w .. ']' end "
     "return r",
     "ok s7:[three]"},
    {"InitPastTheEnd", "local r = '' for w in ('abc'):gmatch('.', 10) do r = r .. w end return r",
     "ok s0:"},
    {"CaretIsNoAnchor",
     "local r = '' for w in ('^a^a'):gmatch('^a') do r = r .. '[' .. w .. ']' end return r",
     "ok s8:[^a][^a]"},
    {"EndsWithNothing",
     "local it = ('ab'):gmatch('.') return it(), it(), select('#', it()), select('#', it())",
     "ok s1:a s1:b i0 i0"},
};

// The second result counts matches, not changes: a function or table that gives nil or false keeps
// the text, yet the match is counted. Chunks with two calls store the first one's results in s and
// n, since a call in the middle of a return list would lose its count. In EmptyOrNot 'b*' matches
// empty at 1, takes b at 2, is refused at 3 right after that match, and matches empty at 4: three
// replacements, -a-c-. TableByPosition looks up the integers 1 to 4, finds 1 and 3, and still
// counts four.
const Case gsubs[] = {
    {"String", "return ('hello world'):gsub('o', '0')", "ok s11:hell0 w0rld i2"},
    {"Capture", "return ('hello world'):gsub('(%w+)', '%1 %1')",
     "ok s23:hello hello world world i2"},
    {"WholeMatchAndCount", "return ('hello world'):gsub('%w+', '%0 %0', 1)",
     "ok s17:hello hello world i1"},
    {"Swap", "return ('hello world from Lua'):gsub('(%w+)%s*(%w+)', '%2 %1')",
     "ok s20:world hello Lua from i2"},
    {"FirstIsTheWholeWithoutCaptures", "return ('abc'):gsub('%w', '%1%%')", "ok s6:a%b%c% i3"},
    {"WholeAndFirst", "return ('abc'):gsub('(b)', '[%0|%1]')", "ok s7:a[b|b]c i1"},
    {"Positions", "return ('abc'):gsub('()b()', '%1-%2')", "ok s5:a2-3c i1"},
    {"Empty", "return ('abc'):gsub('', '-')", "ok s7:-a-b-c- i4"},
    {"EmptyOrNot", "return ('abc'):gsub('b*', '-')", "ok s5:-a-c- i3"},
    {"NoEmptyMatchAfterAMatch", "return ('abc'):gsub('%w*', 'x')", "ok s1:x i1"},
    {"AnchorAlone", "return ('abc'):gsub('^', '>')", "ok s4:>abc i1"},
    {"EndAnchorAlone", "return ('abc'):gsub('$', '<')", "ok s4:abc< i1"},
    {"AnchorOnce", "local s, n = ('aaa'):gsub('^a', 'b') return s, n, ('xaa'):gsub('^a', 'b')",
     "ok s3:baa i1 s3:xaa i0"},
    {"NoMore", "local s, n = ('abc'):gsub('%w', 'x', 0) return s, n, ('abc'):gsub('%w', 'x', -1)",
     "ok s3:abc i0 s3:abc i0"},
    {"CountAsFloatAndString",
     "local s, n = ('abc'):gsub('%w', 'x', 2.0) return s, n, ('abc'):gsub('%w', 'x', '2')",
     "ok s3:xxc i2 s3:xxc i2"},
    {"Numbers", "local s, n = ('abc'):gsub('b', 7) return s, n, ('abc'):gsub('b', 0.5)",
     "ok s3:a7c i1 s5:a0.5c i1"},
    {"UnfinishedCaptureUnused", "return ('abc'):gsub('(a', 'x')", "ok s3:xbc i1"},
    {"Zeros", "return ('a\\0b\\0'):gsub('%z', '<%0>')", "ok s8:a<\0>b<\0> i2"s},
    {"TableKeepsFalse", "return ('a1b2'):gsub('%d', {['1'] = 'one', ['2'] = false})",
     "ok s6:aoneb2 i2"},
    {"TableNumbersAndNil", "return ('a b c'):gsub('%a', {a = 1, b = 2.5})", "ok s7:1 2.5 c i3"},
    {"TableValueIsNoTemplate", "return ('x1y2'):gsub('(%a)(%d)', {x = '%1'})", "ok s4:%1y2 i2"},
    {"TableByPosition", "return ('abc'):gsub('()', {[1] = 'one', [3] = 'three'})",
     "ok s11:oneabthreec i4"},
    {"TableIndexMetamethod",
     "return ('abc'):gsub('%w', setmetatable({}, {__index = function(_, k) return k:upper() end}))",
     "ok s3:ABC i3"},
    {"TableAndCount", "return ('abc'):gsub('.', {a = 'A'}, 2)", "ok s3:Abc i2"},
    {"Manual", "return ('$name-$version.tar.gz'):gsub('%$(%w+)', {name = 'lua', version = '5.4'})",
     "ok s14:lua-5.4.tar.gz i2"},
    {"Function", "return ('abc'):gsub('%w', function(c) return c:byte() end)", "ok s6:979899 i3"},
    {"FunctionOfCaptures", "return ('abc'):gsub('(%w)()', function(c, p) return p .. c end)",
     "ok s6:2a3b4c i3"},
    {"FunctionKeepsNilAndFalse",
     "local s, n = ('abc'):gsub('%w', function() end) return s, n, ('abc'):gsub('%w', function() "
     "return false end)",
     "ok s3:abc i3 s3:abc i3"},
    {"FunctionThatLoads",
     "return ('4+5 = $return 4+5$'):gsub('%$(.-)%$', function(s) return load(s)() end)",
     "ok s7:4+5 = 9 i1"},
};

// A malformed part is found only when a match gets to it.
const Case errors[] = {
    {"EndsWithEscape", "return pcall(string.find, 'a', 'a%')",
     "ok false s33:malformed pattern (ends with '%')"},
    {"NeverReached", "return pcall(string.find, 'a', 'b%')", "ok true nil"},
    {"AfterARepetition", "return pcall(string.match, 'aaa', 'a*%')",
     "ok false s33:malformed pattern (ends with '%')"},
    {"MissingBracket", "return pcall(string.find, 'a', '[a')",
     "ok false s31:malformed pattern (missing ']')"},
    {"BracketFirstIsInTheSet", "return pcall(string.find, 'a', '[]')",
     "ok false s31:malformed pattern (missing ']')"},
    {"BracketAfterCaretIsInTheSet", "return pcall(string.find, 'a', '[^]')",
     "ok false s31:malformed pattern (missing ']')"},
    {"EscapedBracket", "return pcall(string.find, 'a', '[a%]')",
     "ok false s31:malformed pattern (missing ']')"},
    {"BalanceWithoutArguments", "return pcall(string.find, 'a', '%b')",
     "ok false s45:malformed pattern (missing arguments to '%b')"},
    {"BalanceWithOneArgument", "return pcall(string.find, 'a', '%bx')",
     "ok false s45:malformed pattern (missing arguments to '%b')"},
    {"FrontierWithoutSet", "return why(string.find, 'a', '%f'), why(string.find, 'a', '%fa')",
     "ok s33:missing '[' after '%f' in pattern s33:missing '[' after '%f' in pattern"},
    {"FrontierUnclosed", "return pcall(string.find, 'a', '%f[a')",
     "ok false s31:malformed pattern (missing ']')"},
    {"CaptureIndexZero", "return pcall(string.find, 'a', '%0')",
     "ok false s24:invalid capture index %0"},
    {"CaptureIndexPastTheCaptures", "return pcall(string.find, 'a', '(a)%2')",
     "ok false s24:invalid capture index %2"},
    {"CaptureIndexOfAnOpenCapture", "return pcall(string.find, 'a', '(a%1)')",
     "ok false s24:invalid capture index %1"},
    {"CloseWithoutOpen", "return pcall(string.match, 'a', 'a)')",
     "ok false s23:invalid pattern capture"},
    {"CloseOnceTooOften", "return pcall(string.find, 'a', '(a))')",
     "ok false s23:invalid pattern capture"},
    {"UnfinishedCapture", "return why(string.find, 'a', '(a'), why(string.match, 'ab', 'a(b')",
     "ok s18:unfinished capture s18:unfinished capture"},
    {"UnfinishedCaptureWithoutMatch", "return pcall(string.match, 'ab', 'x(b')", "ok true nil"},
    {"UnfinishedCaptureInReplacements",
     "return why(string.gsub, 'ab', '(a', '%1'), why(string.gsub, 'ab', '(a', {}), "
     "why(string.gsub, 'ab', '(a', print), why(string.gmatch('ab', '(a'))",
     "ok s18:unfinished capture s18:unfinished capture s18:unfinished capture s18:unfinished "
     "capture"},
    {"ReplacementCaptureIndex",
     "return why(string.gsub, 'ab', '(a)', '%2'), why(string.gsub, 'ab', 'a', '%2')",
     "ok s24:invalid capture index %2 s24:invalid capture index %2"},
    {"PercentLastInReplacement", "return pcall(string.gsub, 'ab', 'a', '%')",
     "ok false s40:invalid use of '%' in replacement string"},
    {"PercentLetterInReplacement", "return pcall(string.gsub, 'ab', 'a', '%x')",
     "ok false s40:invalid use of '%' in replacement string"},
    {"ReplacementNeverUsed", "return pcall(string.gsub, 'ab', 'x', '%')", "ok true s2:ab i0"},
    {"ReplacementValue",
     "return why(string.gsub, 'ab', 'a', {a = {}}), why(string.gsub, 'ab', 'a', {a = true}), "
     "why(string.gsub, 'ab', 'a', function() return print end)",
     "ok s35:invalid replacement value (a table) s37:invalid replacement value (a boolean) "
     "s38:invalid replacement value (a function)"},
    {"NoReplacement", "return pcall(string.gsub, 'ab', 'a')",
     "ok false s79:bad argument #3 to 'string.gsub' (string/function/table expected, got no "
     "value)"},
    {"ReplacementOfAnotherKind",
     "return why(string.gsub, 'ab', 'a', nil), why(string.gsub, 'ab', 'a', true)",
     "ok s74:bad argument #3 to 'string.gsub' (string/function/table expected, got nil) s78:bad "
     "argument #3 to 'string.gsub' (string/function/table expected, got boolean)"},
    {"CountBeforeReplacement", "return pcall(string.gsub, 'ab', 'a', nil, 'x')",
     "ok false s62:bad argument #4 to 'string.gsub' (number expected, got string)"},
    {"CountNotAnInteger", "return pcall(string.gsub, 'ab', 'a', 'x', 1.5)",
     "ok false s71:bad argument #4 to 'string.gsub' (number has no integer representation)"},
    {"NoSubject", "return pcall(string.find)",
     "ok false s64:bad argument #1 to 'string.find' (string expected, got no value)"},
    {"PatternOfAnotherKind", "return pcall(string.find, 'a', {})",
     "ok false s61:bad argument #2 to 'string.find' (string expected, got table)"},
    {"InitOfAnotherKind", "return why(string.find, 'a', 'a', 'x'), why(string.match, 'a', 'a', {})",
     "ok s62:bad argument #3 to 'string.find' (number expected, got string) s62:bad argument #3 to "
     "'string.match' (number expected, got table)"},
    {"InitNotAnInteger", "return pcall(string.find, 'a', 'a', 1.5)",
     "ok false s71:bad argument #3 to 'string.find' (number has no integer representation)"},
    {"GmatchArguments", "return why(string.gmatch, 'a'), why(string.gmatch, 'a', 'a', 'x')",
     "ok s66:bad argument #2 to 'string.gmatch' (string expected, got no value) s64:bad argument "
     "#3 to 'string.gmatch' (number expected, got string)"},
    {"MethodCallCountsFromTheSubject", "return ('x'):gsub('x')",
     "error s81:chunk:1: bad argument #2 to 'gsub' (string/function/table expected, got no value)"},
    {"WhereTheScriptCalled", "return string.find('a', '%')",
     "error s42:chunk:1: malformed pattern (ends with '%')"},
    {"InTheIterator", "local it = ('aa'):gmatch('a%') return pcall(it)",
     "ok false s33:malformed pattern (ends with '%')"},
};

// Lua's matcher nests a level for each capture's start and end and for each
// repetition that has taken a character, 200 at most with the start's own,
// and a pattern has 32 captures at most; %b, %f and back references do not
// nest.
const Case limits[] = {
    {"OptionalsBelowTheNesting", "return pcall(string.find, ('a'):rep(199), ('a?'):rep(199))",
     "ok true i1 i199"},
    {"OptionalsAtTheNesting", "return pcall(string.find, ('a'):rep(200), ('a?'):rep(200))",
     "ok false s19:pattern too complex"},
    {"FewestBelowTheNesting", "return pcall(string.find, 'a', ('a-'):rep(199))", "ok true i1 i0"},
    {"FewestAtTheNesting", "return pcall(string.find, 'a', ('a-'):rep(200))",
     "ok false s19:pattern too complex"},
    {"PositionCapturesNest",
     "local ok, i, j = pcall(string.find, ('a'):rep(179), ('a?'):rep(179) .. ('()'):rep(20)) "
     "return ok, i, j, pcall(string.find, ('a'):rep(180), ('a?'):rep(180) .. ('()'):rep(20))",
     "ok true i1 i179 false s19:pattern too complex"},
    {"CapturesNestTwice",
     "local ok, i, j = pcall(string.find, ('a'):rep(179), ('a?'):rep(159) .. ('(a)'):rep(20)) "
     "return ok, i, j, pcall(string.find, ('a'):rep(180), ('a?'):rep(160) .. ('(a)'):rep(20))",
     "ok true i1 i179 false s19:pattern too complex"},
    {"GreedyRepetitionsNest",
     "local ok, i, j = pcall(string.find, ('ab'):rep(199), ('a*b'):rep(199)) "
     "return ok, i, j, why(string.find, ('ab'):rep(200), ('a*b'):rep(200))",
     "ok true i1 i398 s19:pattern too complex"},
    {"RepetitionsOfOneOrMoreNest",
     "local ok, i, j = pcall(string.find, ('ab'):rep(199), ('a+b'):rep(199)) "
     "return ok, i, j, why(string.find, ('ab'):rep(200), ('a+b'):rep(200))",
     "ok true i1 i398 s19:pattern too complex"},
    {"RepetitionsThatTakeNothing", "return pcall(string.find, ('a'):rep(10), ('a*'):rep(300))",
     "ok true i1 i10"},
    {"BalancesAndFrontiers", "return pcall(string.find, ('()'):rep(300), ('%f[(]%b()'):rep(300))",
     "ok true i1 i600"},
    {"BackReferences", "return pcall(string.find, ('a'):rep(301), '(a)' .. ('%1'):rep(300))",
     "ok true i1 i301 s1:a"},
    {"EachMatchOfGsub", "return pcall(string.gsub, ('a'):rep(200), ('a?'):rep(200), '')",
     "ok false s19:pattern too complex"},
    {"MostCaptures", "return select('#', string.find('a', ('()'):rep(32)))", "ok i34"},
    {"TooManyCaptures",
     "return why(string.find, 'a', ('()'):rep(33)), why(string.find, 'a', ('('):rep(33))",
     "ok s17:too many captures s17:too many captures"},
    {"OpenCapturesAtTheMost", "return pcall(string.find, 'a', ('('):rep(32))",
     "ok false s18:unfinished capture"},
    {"TooManyCapturesNeverReached", "return pcall(string.find, 'b', 'a' .. ('()'):rep(33))",
     "ok true nil"},
};

// Every chunk may ask why(f, ...): the message of the error that f(...)
// raises. It is on the chunk's first line, as the chunk's own code is.
const std::string prelude = "local function why(...) return (select(2, pcall(...))) end ";

// Holds nothing itself, as each test makes what it needs; it ties the parameter type to the test,
// so that one body serves all eight tables of Case.
class Pattern : public testing::TestWithParam<Case> {};

// The sandbox is checked before the reference is looked for, so this half runs on a machine
// without Debian's library too. Both checks are EXPECT, not ASSERT: when the sandbox differs, the
// reference is still asked, and its answer tells whether the expected text itself is right.
TEST_P(Pattern, GivesWhatLuaGives) {
    const Case& c = GetParam();
    // Both interpreters get this same text, prelude included, so positions in their error messages
    // agree. Cases must therefore expect "chunk:1:", and a case that spans several lines of Lua
    // would have to count from the prelude's line.
    const std::string chunk = prelude + c.chunk;
    // The null pointer and the zero are an empty list of arguments; cases carry their subjects in
    // the chunk.
    EXPECT_EQ(reference::runInSandbox(chunk, nullptr, 0), c.expected) << c.chunk;
    // Receives the reason when there is no reference to compare with, and that reason becomes the
    // text of the skip. It has nothing to do with the Lua function of the same name in the
    // prelude.
    std::string why;
    const reference::LuaApi* debian = reference::debian(why);
    // Skipping leaves the test at once, but does not hide a sandbox mismatch: GoogleTest reports a
    // test that has already failed as failed, not as skipped.
    if (debian == nullptr) {
        GTEST_SKIP() << why;
    }
    // A new state for each case, so that nothing a chunk leaves behind, such as a global, can
    // reach the next one.
    lua_State* state = debian->newstate();
    // Has to come before the chunk runs: a bare Lua state has no string, pcall, select or load,
    // and the method form ('x'):find(...) works only because the string library gives strings
    // their metatable.
    debian->openlibs(state);
    // An ASSERT here would return on a mismatch and leave the state below unclosed.
    EXPECT_EQ(reference::runChunk(*debian, state, chunk, nullptr, 0), c.expected)
        << "Debian's Lua: " << c.chunk;
    debian->close(state);
}

// GoogleTest calls this for each parameter while it registers the tests. A name that is empty,
// repeated within one table or holds other signs than letters, digits and underscores stops the
// whole program, not just that case.
std::string nameOf(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(PatternFind, Pattern, testing::ValuesIn(finds), nameOf);
INSTANTIATE_TEST_SUITE_P(PatternMatch, Pattern, testing::ValuesIn(matches), nameOf);
// For a letter that has both a class and its complement in the table, the two counts must add up
// to the subject's length, as every byte is in exactly one of them: 'A1b2 _' has 2 letters and 4
// others, six bytes in all. This is a quick check when a subject is changed.
INSTANTIATE_TEST_SUITE_P(PatternClass, Pattern, testing::ValuesIn(classes), nameOf);
INSTANTIATE_TEST_SUITE_P(PatternSet, Pattern, testing::ValuesIn(sets), nameOf);
INSTANTIATE_TEST_SUITE_P(PatternGmatch, Pattern, testing::ValuesIn(gmatches), nameOf);
INSTANTIATE_TEST_SUITE_P(PatternGsub, Pattern, testing::ValuesIn(gsubs), nameOf);
// Whether a message has a position depends on who called. Under pcall(string.find, ...) the caller
// is pcall, which is no Lua code, so the message starts with its text; where the chunk itself
// makes the call, it starts with "chunk:1:". A method call also leaves the subject out of the
// count, so the replacement that is argument 3 of string.gsub is argument 2 of ('x'):gsub.
INSTANTIATE_TEST_SUITE_P(PatternError, Pattern, testing::ValuesIn(errors), nameOf);
// The pairs of repeat counts stand on either side of the nesting limit. In CapturesNestTwice 159
// optionals, 20 captures of two levels each and the start's own make 159 + 40 + 1 = 200, which
// passes; one optional more makes 201 and fails. RepetitionsThatTakeNothing passes with 300 items
// because the first takes all ten letters and the others take none. MostCaptures expects 34
// values: start, end and 32 captures. Changing one count in such a case means working out the sum
// again.
INSTANTIATE_TEST_SUITE_P(PatternLimit, Pattern, testing::ValuesIn(limits), nameOf);

// One call on a long subject, given as the chunk's argument, so that its
// charge is nearly all the call costs: the subject's allocation is most of
// the rest (a 64th of an instruction a byte), and the chunk's few
// instructions and calls are within the margin above.
struct Charged {
    // Under the same rules as a case's name, since it also ends up in the test's name.
    const char* name;
    // Runs as it stands, without the prelude, and takes its subject from the argument list through
    // `...`.
    const char* chunk;
    // Kept as a length rather than a string because the allocation's share of the budget is worked
    // out from it too.
    std::size_t subject;  // bytes of 'x'
    // For the plain find this is 1,600,000 / 16 = 100,000. For a pattern it is one more than the
    // subject's length, 100,001 for 100,000 bytes, because the empty place after the last byte is
    // tried as well.
    std::int64_t charge;  // instructions: a try of an item at each position, or a
                          // sixteenth for each byte a plain find looks at
    const char* result;
};

// No subject holds a y, so each search fails at its first item everywhere and has to go through
// the whole subject; a match would end it early and make the charge depend on where it was. The
// plain find gets a subject sixteen times as long to bring its charge level with the others.
// Gmatch returns 0 when its loop never runs, and Gsub returns only the count, so that the expected
// text stays short.
const Charged charged[] = {
    {"PlainFind", "local s = ... return s:find('y', 1, true)", 1'600'000, 100'000, "ok nil"},
    {"PatternFind", "local s = ... return s:find('y+')", 100'000, 100'001, "ok nil"},
    {"Match", "local s = ... return s:match('y+')", 100'000, 100'001, "ok nil"},
    {"Gmatch", "local s = ... for w in s:gmatch('y+') do return w end return 0", 100'000, 100'001,
     "ok i0"},
    {"Gsub", "local s = ... return select(2, s:gsub('y+', 'z'))", 100'000, 100'001, "ok i0"},
};

// A separate overload, as the one for Case does not take this type.
void PrintTo(const Charged& c, std::ostream* out) {
    *out << c.name;
}

// A fixture has one parameter type, so these cases cannot share the one that takes Case.
class PatternCharge : public testing::TestWithParam<Charged> {};

// The two runs bound the cost from both sides. If a call were charged too little, the first run
// would finish instead of being stopped; if too much, the second would be stopped instead of
// finishing. For PlainFind the expected cost is 100,000 for the search and 25,000 for the subject:
// 120,000 must be too few instructions and 130,200 enough.
TEST_P(PatternCharge, ReachesTheLimitJustBelowItAndNotJustAbove) {
    const Charged& c = GetParam();
    // One argument serves both runs, and it is passed by address, so it has to live until the
    // second has ended.
    const reference::Argument subject = reference::Argument::of(std::string(c.subject, 'x'));
    // Whole division: 1,600,000 bytes give 25,000 instructions and 100,000 give 1,562. Both limits
    // include it in full, so the margin of five percent applies to the search's charge alone.
    const std::int64_t allocation = static_cast<std::int64_t>(c.subject) / 64;
    // The product comes first because 95 / 100 in integers is 0. For the pattern cases this gives
    // 95,000 + 1,562 = 96,562.
    const std::int64_t below = c.charge * 95 / 100 + allocation;
    // The fixed 200 leaves room for the chunk's own instructions, and is added on this side only,
    // since the lower limit has to stay short of the cost. The pattern cases get 105,001 + 1,562 +
    // 200 = 106,763.
    const std::int64_t above = c.charge * 105 / 100 + allocation + 200;
    // The second limit is the same in both runs, so the instruction limit is all that differs
    // between them.
    const std::string reached = reference::runInSandbox(c.chunk, &subject, 1, {below, 64u << 20});
    // Looks for the message with this very number in it, so that a chunk that failed for some
    // other reason does not pass as having reached the limit. Only a part is compared, because
    // what surrounds it is not under test.
    EXPECT_NE(reached.find("instruction limit reached (" + std::to_string(below) + " per call)"),
              std::string::npos)
        << reached;
    // Compares the whole result, so the call must not only stay within the limit but also give the
    // right answer.
    EXPECT_EQ(reference::runInSandbox(c.chunk, &subject, 1, {above, 64u << 20}), c.result);
}

// The prefix may be empty as this is the fixture's only table; a second one would need a prefix to
// tell its tests apart.
INSTANTIATE_TEST_SUITE_P(, PatternCharge, testing::ValuesIn(charged),
                         [](const testing::TestParamInfo<Charged>& info) {
                             // Does the work of nameOf, which cannot be used here because it takes
                             // the parameter info of Case.
                             return std::string(info.param.name);
                         });

}  // namespace
