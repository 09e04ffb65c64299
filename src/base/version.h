#pragma once

// The program's version, from the build (CMake's project version).
#ifndef ELEVATOR_VERSION
#define ELEVATOR_VERSION "unknown"
#endif
inline constexpr const char* version = ELEVATOR_VERSION;
