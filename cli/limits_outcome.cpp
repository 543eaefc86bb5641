/*
 * Turns a run's limit history into the summary on messages and into the exit status.
 */
#include "limits_outcome.h"

#include "export/limits_report.h"

namespace zelvora::cli {

void TellLimitsSummary(const TelemetryState& state, const LimitHistory& history, std::FILE* messages) {
    const std::string text = LimitsSummaryText(state, history, "zelvora-decode: ");
    std::fwrite(text.data(), 1, text.size(), messages);
}

int ExitStatus(bool failed, const LimitHistory* history) {
    if (failed) return 1;
    // Failure outranks red: failed with a red field gives 1, red alone 3, null history 0.
    return history && AnyFieldWentRed(*history) ? 3 : 0;
}

} // namespace zelvora::cli
