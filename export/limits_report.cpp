/*
 * Turns a LimitHistory into the semicolon-separated limits report and a short per-field summary.
 * FeedLimitHistory must fill the history from both tables first. WriteLimitsReport,
 * LimitsSummaryText and AnyFieldWentRed then read back the history's Changes or Summary, and they
 * look up each change's or field's reception time text in the tables by record number.
 */
#include "limits_report.h"

#include <algorithm>

#include "core/value_text.h"

namespace zelvora {

void FeedLimitHistory(const TelemetryState& state, LimitHistory& history) {
    for (const FrameKind kind : {FrameKind::Stm, FrameKind::Avr}) {
        const auto records = state.Table(kind).Records();
        // Records are numbered from 1, so index i is record i + 1.
        for (std::size_t i = 0; i < records.size(); ++i)
            history.Feed(kind, static_cast<int>(i) + 1, records[i].values);
    }
}

void WriteLimitsReport(const TelemetryState& state, const LimitHistory& history, char decimalSeparator,
                       const ByteSink& sink) {
    SinkBuffer out(sink);
    out.text() += "time;key;from;to;value\r\n";
    out.LineDone();
    // A live run feeds the tables' records as they come, interleaved; each
    // table's changes are in record order already.
    for (const FrameKind kind : {FrameKind::Stm, FrameKind::Avr}) {
        // Changes is scanned once per table, keeping only that table's entries, so all STM32 lines
        // come before the AVR ones even when a live run fed them interleaved.
        for (const LimitTransition& change : history.Changes()) {
            if (change.kind != kind) continue;
            std::string& line = out.text();
            line += state.Record(kind, change.record).rxTime;
            line += ';';
            line += kFields[static_cast<std::size_t>(change.field)].key;
            line += ';';
            line += LimitStateName(change.from);
            line += ';';
            line += LimitStateName(change.to);
            line += ';';
            line += GeneralText(change.value, decimalSeparator);
            line += "\r\n";
            out.LineDone();
        }
    }
    out.Flush();
}

std::string LimitsSummaryText(const TelemetryState& state, const LimitHistory& history, std::string_view linePrefix) {
    std::string text;
    for (const FieldLimitSummary& field : history.Summary()) {
        // The field's own table, needed to look up its first and last records in the right one.
        const FrameKind kind = kFields[static_cast<std::size_t>(field.field)].source;
        text += linePrefix;
        text += kFields[static_cast<std::size_t>(field.field)].key;
        text += ": ";
        text += LimitStateName(field.worst);
        text += ", " + std::to_string(field.recordsOut);
        // A single record reads "at TIME"; any other count gives a range from the first to the
        // last record out of limits.
        text += field.recordsOut == 1 ? " record out of limits, at " : " records out of limits, from ";
        text += state.Record(kind, field.firstRecord).rxTime;
        if (field.recordsOut != 1) text += " to " + state.Record(kind, field.lastRecord).rxTime;
        text += '\n';
    }
    return text;
}

bool AnyFieldWentRed(const LimitHistory& history) {
    const std::vector<FieldLimitSummary> fields = history.Summary();
    // A field that was ever red has red as its worst state, so checking each field's worst state
    // is enough.
    return std::any_of(fields.begin(), fields.end(),
                       [](const FieldLimitSummary& field) { return field.worst == LimitState::Red; });
}

} // namespace zelvora
