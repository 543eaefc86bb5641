/*
 * Holds the checks the fuzz targets run after reading an input: bitwise comparisons of a fast and
 * a reference state record by record, comparisons of their notification lists, and invariants over
 * one state's tables, KISS time text and export shapes. Every check goes through FUZZ_CHECK with a
 * formatted description of what differed. FillTablesNearlyFull prepares a state before reading,
 * and the Expect functions run afterwards on the states the readers filled. CsvBytes gathers the
 * CSV writer's pieces into one string for the shape check.
 */
#include "fuzz/state_checks.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/record_view.h"
#include "export/csv_export.h"
#include "export/tlm_report.h"
#include "fuzz/fuzz_check.h"

namespace zelvora::fuzz {
namespace {

// Compares bit patterns, so two NaNs with the same bits count as equal while 0.0 and -0.0 differ,
// which == would not tell apart.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectSameRecord(const TelemetryRecord& a, const TelemetryRecord& b, const char* table, int n) {
    // Every field index is compared whatever the record's kind; the split between kinds is checked
    // on its own by ExpectTablesConsistent.
    for (int f = 0; f < kFieldCount; ++f)
        FUZZ_CHECK(SameBits(a.values[f], b.values[f]), "%s record %d field %d: %.17g vs %.17g", table, n, f,
                   a.values[f], b.values[f]);
    FUZZ_CHECK(a.beaconText == b.beaconText, "%s record %d beacon differs", table, n);
    FUZZ_CHECK(a.rxTime == b.rxTime, "%s record %d rxTime '%s' vs '%s'", table, n, a.rxTime.c_str(),
               b.rxTime.c_str());
}

// A time text holding any of these bytes could add lines or fields to the CSV, so the line and
// field counts are not checked for it.
bool HasSeparatorBytes(const std::string& text) {
    return text.find_first_of(";\r\n") != std::string::npos;
}

std::size_t CountLines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

std::string CsvBytes(const TelemetryState& state, char decimalSeparator) {
    std::string bytes;
    // The writer hands its output over in pieces through the callback; appending them in order
    // rebuilds the whole export.
    WriteCsv(state, AllFieldColumns(), decimalSeparator, [&bytes](std::string_view piece) { bytes += piece; });
    return bytes;
}

void FillTablesNearlyFull(TelemetryState& state) {
    state.SetMaxRecords(kNearlyFullLimit);
    // With kNearlyFullLimit 4 the loop runs for n = 1 and 2, leaving two records in each table,
    // two short of the limit.
    for (int n = 1; n <= kNearlyFullLimit - 2; ++n) {
        state.NewRecord(FrameKind::Stm);
        // Each AVR record gets a six-byte beacon so that it passes the beacon-length check in
        // ExpectTablesConsistent.
        state.NewRecord(FrameKind::Avr)->beaconText = "PRESET";
    }
}

void ExpectSameState(const TelemetryState& fast, const TelemetryState& reference) {
    ExpectSameRecords(fast, reference);
    for (int k = 1; k <= kFrameSlots; ++k)
        FUZZ_CHECK(fast.Frame().Slot(k) == reference.Frame().Slot(k), "slot %d: %d vs %d", k,
                   fast.Frame().Slot(k), reference.Frame().Slot(k));
}

void ExpectSameRecords(const TelemetryState& fast, const TelemetryState& reference) {
    FUZZ_CHECK(fast.Count(FrameKind::Stm) == reference.Count(FrameKind::Stm), "stmCount %d vs %d", fast.Count(FrameKind::Stm), reference.Count(FrameKind::Stm));
    FUZZ_CHECK(fast.Count(FrameKind::Avr) == reference.Count(FrameKind::Avr), "avrCount %d vs %d", fast.Count(FrameKind::Avr), reference.Count(FrameKind::Avr));
    for (int n = 1; n <= fast.Count(FrameKind::Stm); ++n) ExpectSameRecord(fast.Record(FrameKind::Stm, n), reference.Record(FrameKind::Stm, n), "STM", n);
    for (int n = 1; n <= fast.Count(FrameKind::Avr); ++n) ExpectSameRecord(fast.Record(FrameKind::Avr, n), reference.Record(FrameKind::Avr, n), "AVR", n);
    FUZZ_CHECK(fast.RxTime() == reference.RxTime(), "currentRxTime '%s' vs '%s'",
               fast.RxTime().c_str(), reference.RxTime().c_str());
}

void ExpectSameEvents(const std::vector<std::string>& fast, const std::vector<std::string>& reference) {
    // The shared prefix is compared first, so the first differing notification is reported before
    // a bare count mismatch.
    const std::size_t common = std::min(fast.size(), reference.size());
    for (std::size_t i = 0; i < common; ++i)
        FUZZ_CHECK(fast[i] == reference[i], "notification %zu: '%s' vs '%s'", i, fast[i].c_str(),
                   reference[i].c_str());
    FUZZ_CHECK(fast.size() == reference.size(), "%zu notifications vs %zu", fast.size(), reference.size());
}

void ExpectTablesConsistent(const TelemetryState& state) {
    // A limit of 0 is read as no limit, so the counts are then bounded only by the range of int.
    const int limit = state.MaxRecords() == 0 ? std::numeric_limits<int>::max() : state.MaxRecords();
    FUZZ_CHECK(state.Count(FrameKind::Stm) >= 0 && state.Count(FrameKind::Stm) <= limit, "stmCount %d", state.Count(FrameKind::Stm));
    FUZZ_CHECK(state.Count(FrameKind::Avr) >= 0 && state.Count(FrameKind::Avr) <= limit, "avrCount %d", state.Count(FrameKind::Avr));
    for (int n = 1; n <= state.Count(FrameKind::Stm); ++n) {
        const TelemetryRecord& r = state.Record(FrameKind::Stm, n);
        // Indices 31 and up belong to AVR frames and 0..30 to STM frames; each kind must leave the
        // other's fields at exactly 0.0.
        for (int f = 31; f < kFieldCount; ++f)
            FUZZ_CHECK(SameBits(r.values[f], 0.0), "STM record %d holds AVR field %d", n, f);
        FUZZ_CHECK(r.beaconText.empty(), "STM record %d holds a beacon text", n);
    }
    for (int n = 1; n <= state.Count(FrameKind::Avr); ++n) {
        const TelemetryRecord& r = state.Record(FrameKind::Avr, n);
        for (int f = 0; f <= 30; ++f)
            FUZZ_CHECK(SameBits(r.values[f], 0.0), "AVR record %d holds STM field %d", n, f);
        FUZZ_CHECK(r.beaconText.size() == 6, "AVR record %d beacon of %zu bytes", n, r.beaconText.size());
    }
}

void ExpectKissTimeText(const std::string& rxTime) {
    FUZZ_CHECK(rxTime.size() == 23, "time text of %zu characters: '%s'", rxTime.size(), rxTime.c_str());
    // The stamp without a date is accepted as it stands, and its characters are not checked.
    if (rxTime == "--.--.---- --:--:--.---") return;
    const auto digit = [&](std::size_t i) { return rxTime[i] >= '0' && rxTime[i] <= '9'; };
    // Characters 12..19 (from 1) are indices 11..18.
    FUZZ_CHECK(digit(11) && digit(12) && rxTime[13] == ':' && digit(14) && digit(15) && rxTime[16] == ':' &&
                   digit(17) && digit(18),
               "time text '%s'", rxTime.c_str());
    // The hour pair is compared as text, so "23" passes and "24" fails; the tens digits of minutes
    // and seconds must be 0..5, so "23:59:59" passes and "12:60:00" fails.
    FUZZ_CHECK(rxTime.compare(11, 2, "24") < 0 && rxTime[14] < '6' && rxTime[17] < '6', "time of day '%s'",
               rxTime.c_str());
}

void ExpectExportShapes(const TelemetryState& state, char decimalSeparator) {
    const std::string csv = CsvBytes(state, decimalSeparator);
    bool plainTimes = true;
    for (int n = 1; n <= state.Count(FrameKind::Stm); ++n) plainTimes = plainTimes && !HasSeparatorBytes(state.Record(FrameKind::Stm, n).rxTime);
    // The line and field counts can be predicted only when no STM time text holds separator or
    // line-end bytes.
    if (plainTimes) {
        // One header line plus one line per STM record, so 3 records give 4 LF bytes.
        FUZZ_CHECK(CountLines(csv) == static_cast<std::size_t>(state.Count(FrameKind::Stm)) + 1, "CSV of %zu lines for %d records",
                   CountLines(csv), state.Count(FrameKind::Stm));
        std::size_t start = 0;
        while (start < csv.size()) {
            const std::size_t end = csv.find("\r\n", start);
            FUZZ_CHECK(end != std::string::npos, "CSV line without CR LF");
            // Counts the semicolons between the line start and its CR LF; every line, the header
            // included, must hold exactly 46.
            const auto fields = std::count(csv.begin() + static_cast<long>(start), csv.begin() + static_cast<long>(end), ';');
            FUZZ_CHECK(fields == 46, "CSV line of %ld fields", static_cast<long>(fields));
            start = end + 2;
        }
    }

    RecordView view;
    view.Refresh(state, decimalSeparator);
    const std::string report = TlmReportBytes(ShownTextsOf(view));
    // A line end in the beacon label would add report lines, so the 50-line check runs only when
    // the label has none.
    if (view.beaconLabel.find_first_of("\r\n") == std::string::npos)
        FUZZ_CHECK(CountLines(report) == 50, "report of %zu lines", CountLines(report));
}

} // namespace zelvora::fuzz
