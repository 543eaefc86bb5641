// Fuzzes the KISS reader against the reference reader: records, counts, time
// texts, slots and every notification must agree, and the tables and exports
// must keep their shape. The same bytes fed in pieces of random sizes (drawn
// from a seed taken from the input) must give what the whole buffer gives.
#include <cstdint>
#include <vector>

#include "core/kiss_reader.h"
#include "tests/support/kiss_pieces.h"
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

    // Pieces of up to 1..64 bytes, from a seed that depends on every byte.
    std::uint32_t seed = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 16777619u;
    TelemetryState pieces;
    if (nearlyFull) fuzz::FillTablesNearlyFull(pieces);
    testing::RecordingEvents pieceEvents;
    testing::ReadKissInPieces(pieces, data, size, pieceEvents, testing::PieceSizes(1 + seed % 64, seed));
    fuzz::ExpectSameEvents(pieceEvents.log, fastEvents.log);
    fuzz::ExpectSameState(pieces, fast);
    fuzz::ExpectKissTimeText(fast.RxTime());
    const int firstNew = nearlyFull ? fuzz::kNearlyFullLimit - 1 : 1;
    for (int n = firstNew; n <= fast.Count(FrameKind::Stm); ++n) fuzz::ExpectKissTimeText(fast.Record(FrameKind::Stm, n).rxTime);
    for (int n = firstNew; n <= fast.Count(FrameKind::Avr); ++n) fuzz::ExpectKissTimeText(fast.Record(FrameKind::Avr, n).rxTime);
    fuzz::ExpectTablesConsistent(fast);
    fuzz::ExpectExportShapes(fast, ',');
    return 0;
}
