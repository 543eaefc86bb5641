// zelvora-decode --archive DB --satnogs-db NORAD: the satellite's frames
// fetched from the SatNOGS DB into the archive, progress on messages.
#pragma once

#include <cstdio>

#include "archive/mission_archive.h"
#include "options.h"

namespace zelvora::cli {

// Finds the key (SATNOGS_DB_TOKEN, else the key file), fetches, tells each
// page committed and each wait on messages, and adds the pages' counts to
// added. True when everything asked for was fetched; otherwise the reason
// is told on messages (never the key).
bool FetchSatnogsDbIntoArchive(const Options& options, archive::MissionArchive& archive, archive::AddedCounts& added,
                               std::FILE* messages);

} // namespace zelvora::cli
