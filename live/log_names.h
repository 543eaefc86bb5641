// A name for the next live log beside one that already exists, so that a new
// session never writes into the last pass's log unless asked to.
#pragma once

#include <string>

namespace zelvora {

// The first of "NAME-2.EXT", "NAME-3.EXT", ... in the same folder that names
// no file. A name "NAME-N.EXT" beside a "NAME.EXT" counts on from N
// ("live-2.kss" gives "live-3.kss"). The extension is what follows the file
// name's last ".", none when it has none.
std::string FreeLogName(const std::string& path);

} // namespace zelvora
