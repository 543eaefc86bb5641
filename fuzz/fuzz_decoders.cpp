// Fuzzes the decoders and extractors on arbitrary frame buffer contents and
// checks every field against the frame layouts written out by hand.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/decoders.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/state_checks.h"

using namespace zelvora;

namespace {

// Reads the frame buffer big-endian, as the hand-written layouts expect: U16(20) with slots 20 and
// 21 holding 1 and 2 is 258, and U32 joins two U16s the same way.
struct Slots {
    const FrameBuffer& b;
    double U8(int k) const { return b.Slot(k); }
    double U16(int k) const { return b.Slot(k) * 256.0 + b.Slot(k + 1); }
    // Two's complement: slots 255 and 254 give 65534 - 65536 = -2.
    double S16(int k) const { return U16(k) - (b.Slot(k) >= 128 ? 65536.0 : 0.0); }
    double U32(int k) const { return U16(k) * 65536.0 + U16(k + 2); }
    // The four slots form the bits of an IEEE single, high byte first, copied into a float rather
    // than converted.
    double F32(int k) const {
        const std::uint32_t bits = (std::uint32_t{b.Slot(k)} << 24) | (std::uint32_t{b.Slot(k + 1)} << 16) |
                                   (std::uint32_t{b.Slot(k + 2)} << 8) | b.Slot(k + 3);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
};

// Widening a signalling NaN may or may not quiet it; any NaN matches a NaN.
bool Same(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b;
}

void ExpectStm(const TelemetryRecord& r, const Slots& s) {
    // Fields 0..30 come from fixed slots and scales; S16 returns a double, so the divisions are
    // not truncated: slots 28 and 29 holding 0 and 123 give field 6 = 12.3.
    const double expected[31] = {
        s.U16(20), s.U8(22), s.U8(23), s.U8(24), s.U8(25), s.S16(26), s.S16(28) / 10, s.S16(30) / 2000,
        s.S16(32) / 2.5, s.S16(34) / 2000, s.S16(36) / 2.5, s.S16(38) / 2000, s.S16(40) * 0.29296875 - 304 + 25,
        s.S16(42) / 8 / 16, s.U16(44), s.U16(46), s.U16(48), s.U16(50), s.U16(52), s.U16(54), s.U16(56),
        s.U16(58), s.U32(60), s.S16(64), s.S16(66), s.U32(68), s.U32(72), s.U8(76), s.U8(77), s.U16(78),
        s.U16(80)};
    for (int f = 0; f <= 30; ++f)
        FUZZ_CHECK(Same(r.values[f], expected[f]), "field %d: %.17g, expected %.17g", f, r.values[f], expected[f]);
}

void ExpectAvr(const TelemetryRecord& r, const Slots& s) {
    // Fields 31..44 of the same values array, each compared with expected[f - 31].
    const double expected[14] = {s.U16(14), s.U32(16), s.U32(20), s.F32(24), s.U8(28),  s.S16(29), s.U16(36),
                                 s.U16(38), s.U32(40), s.U8(44),  s.U8(45),  s.U8(46),  s.U8(47),  s.U32(48)};
    for (int f = 31; f <= 44; ++f)
        FUZZ_CHECK(Same(r.values[f], expected[f - 31]), "field %d: %.17g, expected %.17g", f, r.values[f],
                   expected[f - 31]);
    // The beacon text must be exactly slots 30..35, byte for byte.
    FUZZ_CHECK(r.beaconText.size() == 6, "beacon of %zu bytes", r.beaconText.size());
    for (int i = 0; i < 6; ++i)
        FUZZ_CHECK(static_cast<std::uint8_t>(r.beaconText[i]) == s.b.Slot(30 + i), "beacon byte %d", i);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TelemetryState state;
    // A fixed time text, so each new STM record's rxTime can be compared with the state's.
    state.SetRxTimeText("21.07.2020 14:03:59.250");
    // Each 81-byte block fills slots 1..81 of the next frame (a short last
    // block leaves earlier bytes in place); a block's first byte picks the
    // decoders to run.
    for (std::size_t offset = 0; offset < size; offset += 81) {
        const std::size_t count = std::min<std::size_t>(81, size - offset);
        for (std::size_t i = 0; i < count; ++i) state.Frame().Place(static_cast<int>(i + 1), data[offset + i]);
        const Slots slots{state.Frame()};
        // Bit 0 runs the STM decoder and bit 1 the AVR decoder: 0x03 runs both on the same buffer,
        // 0x04 neither.
        const std::uint8_t pick = data[offset];
        if (pick & 1) {
            FUZZ_CHECK(DecodeStmFrame(state), "STM table full too early");
            // The newest record is the one at Count, since records are numbered from 1.
            ExpectStm(state.Record(FrameKind::Stm, state.Count(FrameKind::Stm)), slots);
            FUZZ_CHECK(state.Record(FrameKind::Stm, state.Count(FrameKind::Stm)).rxTime == state.RxTime(), "STM rxTime");
        }
        if (pick & 2) {
            FUZZ_CHECK(DecodeAvrFrame(state), "AVR table full too early");
            ExpectAvr(state.Record(FrameKind::Avr, state.Count(FrameKind::Avr)), slots);
        }
    }
    // Once every block is in, the whole state is checked.
    fuzz::ExpectTablesConsistent(state);
    fuzz::ExpectExportShapes(state, ',');
    return 0;
}
