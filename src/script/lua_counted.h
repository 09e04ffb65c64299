#pragma once

// Forced into Lua's own VM and string units by the build (-include), before
// anything of theirs: the byte comparisons Lua makes of long strings, which
// are one instruction however long, go through the sandbox's count. The
// order of two strings is their bytes', as in the C locale the program
// runs in, whatever locale a library sets.
#include <string.h>

#include <cstddef>

namespace script {
int countedOrder(const char* a, const char* b);
int countedCompare(const void* a, const void* b, std::size_t size);
}  // namespace script

#define strcoll(a, b) ::script::countedOrder((a), (b))
#define memcmp(a, b, size) ::script::countedCompare((a), (b), (size))
