#pragma once

#include <array>
#include <string>

// The files the view reads, relative to where they are found.
constexpr const char* fontFile = "Fonts/Dosis-Light.ttf";
constexpr const char* arrow1File = "Images/arrow1.png";
constexpr const char* arrow2File = "Images/arrow2.png";
constexpr const char* arrow1ActiveFile = "Images/arrow1active.png";
constexpr const char* arrow2ActiveFile = "Images/arrow2active.png";
constexpr std::array<const char*, 5> assetFiles = {fontFile, arrow1File, arrow2File,
                                                   arrow1ActiveFile, arrow2ActiveFile};

// Where the program finds its font and images: the working directory (a
// clone, the tests that break a copy); else where the rest of its data is
// (files::shippedPlace). The first place that
// holds any of the files is taken whole, so that a damaged set degrades as
// it is and is not mended from another place; a folder named Fonts or
// Images without them (a home directory's pictures) is not a place of
// them. "" stands for the working directory; any other answer ends in a slash.
std::string assetDirectory();

// The window's icon: a clone's own, or the one installed for the desktop
// beside the data directory; "" when there is none.
std::string iconFile(const std::string& assets);
