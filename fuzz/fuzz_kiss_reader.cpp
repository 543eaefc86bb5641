// Fuzzes the KISS reader against the reference reader: records, counts, time
// texts, slots and every notification must agree, and the tables and exports
// must keep their shape.
#include <cstdint>
#include <vector>

#include "core/kiss_reader.h"
#include "tests/support/recording_events.h"
#include "fuzz/reference_readers.h"
#include "fuzz/state_checks.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte, when present, may start both tables near full so that
    // dropping frames is reachable with small inputs.
    TelemetryState fast, reference;
    const bool nearlyFull = size > 0 && (data[0] & 0x80) != 0;
    if (nearlyFull) {
        fuzz::FillTablesNearlyFull(fast);
        fuzz::FillTablesNearlyFull(reference);
    }
    testing::RecordingEvents fastEvents, referenceEvents;
    ReadKissBytes(fast, data, size, fastEvents);
    fuzz::ReferenceReadKiss(reference, std::vector<std::uint8_t>(data, data + size), referenceEvents);

    fuzz::ExpectSameEvents(fastEvents.log, referenceEvents.log);
    fuzz::ExpectSameState(fast, reference);
    fuzz::ExpectKissTimeText(fast.currentRxTime);
    const int firstNew = nearlyFull ? kTableCapacity - 1 : 1;
    for (int n = firstNew; n <= fast.stmCount; ++n) fuzz::ExpectKissTimeText(fast.Record(FrameKind::Stm, n).rxTime);
    for (int n = firstNew; n <= fast.avrCount; ++n) fuzz::ExpectKissTimeText(fast.Record(FrameKind::Avr, n).rxTime);
    fuzz::ExpectTablesConsistent(fast);
    fuzz::ExpectExportShapes(fast, ',');
    return 0;
}
