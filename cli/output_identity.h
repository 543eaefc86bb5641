// Two outputs that name one file under different spellings ("pass.csv",
// "./pass.csv", a link, a hard link) would overwrite or interleave each other:
// they are told apart by the file they write, not by their text.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelvora::cli {

// The file that writing `path` reaches: its device and inode when it exists,
// else its folder resolved plus its name. nullopt for "-" and for what is no
// regular file (a device or a FIFO takes several outputs in turn).
std::optional<std::string> WrittenFileKey(const std::string& path);

// "--csv and --log name the same file" for the first two of the (option,
// path) outputs that write one file; empty when each writes its own. A file
// among the inputs is left out: every output onto it is refused in its turn.
std::string SameOutputFileError(const std::vector<std::pair<std::string, std::string>>& outputs,
                                const std::vector<std::string>& inputs);

} // namespace zelvora::cli
