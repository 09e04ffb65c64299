#pragma once

#include <string>
#include <utility>
#include <vector>

namespace files {

// A file the program writes that is a file it reads, by its device and
// inode and not its spelling (a link, another path to it): writing would cut
// or replace what is being read. The first such pair, as "OUTPUT-OPTION
// PATH is the file INPUT-OPTION reads", or empty. Then two outputs that are
// one file, which would overwrite each other: "OUTPUT-OPTION PATH is the
// file OUTPUT-OPTION writes". Each item is an option's name and the path it
// names; an empty path is none.
using NamedPath = std::pair<std::string, std::string>;
std::string sameFile(const std::vector<NamedPath>& inputs, const std::vector<NamedPath>& outputs);

}  // namespace files
