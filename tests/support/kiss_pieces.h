// Feeding the KISS state machine in pieces, as a pipe or a socket would, so
// that tests and the fuzz target can hold the result against the whole-buffer
// read of the same bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/kiss_stream_reader.h"
#include "core/reader_events.h"
#include "core/telemetry_state.h"

namespace zelvora::testing {

// Piece sizes in 1..maxPiece from a fixed-seed generator (the same sizes on
// every platform); maxPiece 1 gives pieces of one byte.
class PieceSizes {
public:
    PieceSizes(std::size_t maxPiece, std::uint32_t seed) : maxPiece_(std::max<std::size_t>(maxPiece, 1)), seed_(seed) {}
    std::size_t Next() {
        seed_ = seed_ * 1664525u + 1013904223u;
        return 1 + (seed_ >> 8) % maxPiece_;
    }

private:
    std::size_t maxPiece_;
    std::uint32_t seed_;
};

// Sends what ReadKissBytes sends, the bytes fed in pieces of the given sizes.
inline void ReadKissInPieces(TelemetryState& state, const std::uint8_t* data, std::size_t size, ReaderEvents& events,
                             PieceSizes sizes) {
    events.BusyBegins();
    KissStreamReader reader(state, events);
    std::size_t done = 0;
    while (done < size) {
        const std::size_t piece = std::min(sizes.Next(), size - done);
        reader.Feed(data + done, piece);
        done += piece;
    }
    reader.Finish();
    events.BusyEnds();
    events.FileDone();
}

// Everything a reader leaves in the state, as one text for comparing two
// states: counts, records 1..count (values bit for bit), time, frame buffer.
inline std::string StateText(const TelemetryState& state) {
    std::string text = "stm " + std::to_string(state.Count(FrameKind::Stm)) + " avr " + std::to_string(state.Count(FrameKind::Avr)) +
                       " time " + state.RxTime() + "\n";
    auto addTable = [&text, &state](FrameKind kind, int count, const char* name) {
        for (int n = 1; n <= count; ++n) {
            const TelemetryRecord& record = state.Record(kind, n);
            text += std::string(name) + " " + std::to_string(n) + " " + record.rxTime + " " + record.beaconText + ":";
            for (double value : record.values) {
                std::uint64_t bits;
                std::memcpy(&bits, &value, sizeof bits);
                text += " " + std::to_string(bits);
            }
            text += "\n";
        }
    };
    addTable(FrameKind::Stm, state.Count(FrameKind::Stm), "stm");
    addTable(FrameKind::Avr, state.Count(FrameKind::Avr), "avr");
    text += "slots";
    for (int k = 1; k <= kFrameSlots; ++k) text += " " + std::to_string(state.Frame().Slot(k));
    return text;
}

} // namespace zelvora::testing
