// zelvora-decode --kiss-tcp: the live run.
#pragma once

#include <optional>

#include "core/limits.h"
#include "options.h"

namespace zelvora::cli {

// Connects, decodes until SIGINT or SIGTERM (or, with --once, until the
// connection ends), writing the CSV line by line as STM32 records are made.
// With limits, the records are judged as they come and the report (or the
// summary) is written when the run ends. Returns the exit status.
int RunLive(const Options& options, const std::optional<LimitSet>& limits, char decimalSeparator);

} // namespace zelvora::cli
