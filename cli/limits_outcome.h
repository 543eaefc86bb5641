// What the command line makes of the limits after a run: the summary on
// standard error when no report is written, and the exit status.
#pragma once

#include <cstdio>

#include "core/limits.h"
#include "core/telemetry_state.h"

namespace zelvora::cli {

// One line per field that left green, each "zelvora-decode: KEY: ...".
void TellLimitsSummary(const TelemetryState& state, const LimitHistory& history, std::FILE* messages);

// 1 when anything failed, else 3 when a field took the state red, else 0;
// history is null without --limits.
int ExitStatus(bool failed, const LimitHistory* history);

} // namespace zelvora::cli
