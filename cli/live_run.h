// zelvora-decode --kiss-tcp: the live run.
#pragma once

#include "options.h"

namespace zelvora::cli {

// Connects, decodes until SIGINT or SIGTERM (or, with --once, until the
// connection ends), writing the CSV line by line as STM32 records are made.
// Returns the exit status.
int RunLive(const Options& options, char decimalSeparator);

} // namespace zelvora::cli
