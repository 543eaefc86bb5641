// Fuzzes the SatNOGS reader against the reference reader: records, counts,
// time texts, slots, summary lines and progress must agree.
#include <cstdint>
#include <string>

#include "fuzz/progress_runs.h"
#include "fuzz/reference_readers.h"
#include "fuzz/state_checks.h"
#include "intake/satnogs_reader.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TelemetryState fast, reference;
    // Both states start alike, filled near full when the first byte's high bit is set, so that
    // dropping frames is reachable with short inputs.
    const bool nearlyFull = size > 0 && (data[0] & 0x80) != 0;
    if (nearlyFull) {
        fuzz::FillTablesNearlyFull(fast);
        fuzz::FillTablesNearlyFull(reference);
    }
    // The size is given, so zero bytes stay in the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Progress runs are folded so that per-line reports stay cheap; Log() is called once for each,
    // after reading.
    fuzz::ProgressRunEvents fastEvents, referenceEvents;
    ReadSatnogsText(fast, text, fastEvents);
    fuzz::ReferenceReadSatnogs(reference, text, referenceEvents);

    fuzz::ExpectSameEvents(fastEvents.Log(), referenceEvents.Log());
    fuzz::ExpectSameState(fast, reference);
    fuzz::ExpectTablesConsistent(fast);
    fuzz::ExpectExportShapes(fast, '.');
    return 0;
}
