#pragma once

#include <string>

// Where the program finds its Fonts/ and Images/: the working directory (a
// clone, the tests); else beside the executable (a build directory started
// from elsewhere); else the installed data directory. The first place that
// holds either folder is taken whole, so that a damaged set degrades as it
// is and is not mended from another place. "" stands for the working
// directory; any other answer ends in a slash.
std::string assetDirectory();

// The window's icon: a clone's own, or the one installed for the desktop
// beside the data directory; "" when there is none.
std::string iconFile(const std::string& assets);
