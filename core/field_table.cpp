/*
 * Holds the constant table of field specs and the lookups run over it: raw extraction by extractor
 * kind, conversion to physical units, chart pairs, lookup by key and frame naming. Most rows come
 * from three constexpr builders that fix the common shape. Rows with a tool tip, or a unit the
 * reset must not write, are spelled out in full.
 */
#include "field_table.h"

#include <algorithm>

#include "extractors.h"
#include "telemetry_state.h"

namespace zelvora {

namespace {

constexpr std::string_view kXyGraphTip = "If you press Shift and Click you can see XY-Graphs";
constexpr std::string_view kPayloadModeTip = "square root of the summary of squared spin rate for each axis";

using S = FrameKind;
using E = Extractor;
using C = Conversion;
using F = DisplayFormat;

// Fields without a unit or tool tip leave those to nobody: the reset writes nothing there.
constexpr FieldSpec Plain(int index, std::string_view key, std::string_view caption, S source, int first, int last,
                          E extractor) {
    // No conversion, general format, no unit or tool tip written by the reset, and partner -1 for
    // no chart pair.
    return {index, key, caption, "", source, first, last, extractor, C::None, F::General, "", false, false, -1};
}

constexpr FieldSpec Measured(int index, std::string_view key, std::string_view caption, std::string_view unit,
                             int first, int last, C conversion) {
    // Always an STM field, read as a signed big-endian 16-bit value and shown with two decimals,
    // with a unit the grid reset writes.
    return {index, key, caption, unit, S::Stm, first, last, E::S16BE, conversion, F::TwoDecimals, "", true, false, -1};
}

// The field charted together with `partner` as a pair of series.
constexpr FieldSpec Paired(FieldSpec field, int partner) {
    // Works on a copy and sets only this side. PairOf reads the partner from the asked row alone,
    // so both rows of a pair must name each other, as 8 and 10 do.
    field.partner = partner;
    return field;
}

} // namespace

// Row i must hold index i, because decoders write values[field.index] while PairOf reads
// kFields[fieldIndex] directly. ExtractField passes only firstSlot, so the extractor sets the
// width; row 22 reads slots 60 to 63 as one unsigned 32-bit value.
const std::array<FieldSpec, kFieldCount> kFields = {{
    Plain(0, "id", "ID", S::Stm, 20, 21, E::U16BE),
    Plain(1, "config", "Config", S::Stm, 22, 22, E::U8),
    Plain(2, "last_command", "Last Command", S::Stm, 23, 23, E::U8),
    // The tool tip of field 3 belongs to the window's design, not to the reset.
    {3, "payload_mode", "Payload Mode", "", S::Stm, 24, 24, E::U8, C::None, F::General, kPayloadModeTip, false, false, -1},
    Plain(4, "tx_mode", "TX Mode", S::Stm, 25, 25, E::U8),
    Plain(5, "tx_gain", "TX Gain", S::Stm, 26, 27, E::S16BE),
    Measured(6, "current_3v3", "3v3 Current", "mA", 28, 29, C::Div10),
    Measured(7, "voltage_3v3", "3v3 Voltage", "V", 30, 31, C::Div2000),
    Paired(Measured(8, "battery_current_tx", "Battery Curr TX", "mA", 32, 33, C::Div2_5), 10),
    Paired(Measured(9, "battery_voltage_tx", "Battery Volt TX", "V", 34, 35, C::Div2000), 11),
    Paired(Measured(10, "battery_current_rx", "Battery Curr RX", "mA", 36, 37, C::Div2_5), 8),
    Paired(Measured(11, "battery_voltage_rx", "Battery Volt RX", "V", 38, 39, C::Div2000), 9),
    Paired(Measured(12, "stm32_temp", "STM32 Temp", "C", 40, 41, C::Stm32Temp), 13),
    Paired(Measured(13, "pa_temp", "PA Temp", "C", 42, 43, C::PaTemp), 12),
    Plain(14, "tx_rf", "TX RF", S::Stm, 44, 45, E::U16BE),
    Plain(15, "rx_rf", "RX RF", S::Stm, 46, 47, E::U16BE),
    Plain(16, "tx_err_rf", "TX Err RF", S::Stm, 48, 49, E::U16BE),
    Plain(17, "rx_err_rf", "RX Err RF", S::Stm, 50, 51, E::U16BE),
    Plain(18, "tx_can", "TX CAN", S::Stm, 52, 53, E::U16BE),
    Plain(19, "rx_can", "RX CAN", S::Stm, 54, 55, E::U16BE),
    Plain(20, "tx_err_can", "TX Err CAN", S::Stm, 56, 57, E::U16BE),
    Plain(21, "rx_err_can", "RX Err CAN", S::Stm, 58, 59, E::U16BE),
    Plain(22, "tc", "TC", S::Stm, 60, 63, E::U32BE),
    Paired(Plain(23, "dc_rm_tc", "DC RM TC", S::Stm, 64, 65, E::S16BE), 24),
    Paired(Plain(24, "dc_fm_ham", "DC FM HAM", S::Stm, 66, 67, E::S16BE), 23),
    {25, "rssi_fm_tc", "RSSI FM TC", "", S::Stm, 68, 71, E::U32BE, C::None, F::General, kXyGraphTip, false, true, 26},
    {26, "rssi_fm_ham", "RSSI FM HAM", "", S::Stm, 72, 75, E::U32BE, C::None, F::General, kXyGraphTip, false, true, 25},
    Plain(27, "stm_reset_flag", "Reset Flag", S::Stm, 76, 76, E::U8),
    Plain(28, "sys_flag", "Sys Flag", S::Stm, 77, 77, E::U8),
    Plain(29, "dma_overflow", "DMA Overflow", S::Stm, 78, 79, E::U16BE),
    Plain(30, "runtime_msb", "Runtime MSB", S::Stm, 80, 81, E::U16BE),
    Plain(31, "runtime_lsb", "Runtime LSB", S::Avr, 14, 15, E::U16BE),
    Plain(32, "avr_reset_count", "Reset Count", S::Avr, 16, 19, E::U32BE),
    Plain(33, "ctcss_count", "CTCSS Count", S::Avr, 20, 23, E::U32BE),
    // The micro sign unit belongs to the window's design, not to the reset.
    {34, "ctcss_detection", "CTCSS Detection", "\xB5T", S::Avr, 24, 27, E::F32BE, C::None, F::TwoDecimals, "", false, false, -1},
    Plain(35, "afd7021_ld", "AFD7021 LD", S::Avr, 28, 28, E::U8),
    Plain(36, "error_flag_magn_z", "Error FlagMagn Z", S::Avr, 29, 30, E::S16BE),
    Plain(37, "tx_232_count", "TX 232 Count", S::Avr, 36, 37, E::U16BE),
    Plain(38, "rx_232_count", "RX 232 Count", S::Avr, 38, 39, E::U16BE),
    {39, "runtime", "Runtime", "ms", S::Avr, 40, 43, E::U32BE, C::None, F::General, "", true, false, -1},
    Plain(40, "rssi_analog", "RSSI analog", S::Avr, 44, 44, E::U8),
    Plain(41, "rssi_const_count", "RSSI Const Count", S::Avr, 45, 45, E::U8),
    Plain(42, "unlock_count", "Unlock Count", S::Avr, 46, 46, E::U8),
    Plain(43, "avr_reset_flag", "Reset Flag", S::Avr, 47, 47, E::U8),
    Plain(44, "avr_reset_count_2", "Reset Count", S::Avr, 48, 51, E::U32BE),
}};

// Each kind is plain real arithmetic: a Div2_5 raw 1000 gives 400, and a PaTemp raw 4096 gives
// 512, then 32.
double ApplyConversion(Conversion conversion, double raw) {
    switch (conversion) {
    case Conversion::None: return raw;
    case Conversion::Div10: return raw / 10;
    case Conversion::Div2000: return raw / 2000;
    case Conversion::Div2_5: return raw / 2.5;
    case Conversion::Stm32Temp: {
        // Three separate steps: folding them into one offset could round differently.
        double value = raw * 0.29296875;
        value = value - 304;
        return value + 25;
    }
    case Conversion::PaTemp: {
        const double value = raw / 8;
        return value / 16;
    }
    }
    // Reached only by a value no case names, which then passes through unchanged.
    return raw;
}

double ExtractField(const FieldSpec& field, const FrameBuffer& buffer) {
    switch (field.extractor) {
    case Extractor::U8: return ReadU8(buffer, field.firstSlot);
    case Extractor::U16BE: return ReadU16BE(buffer, field.firstSlot);
    case Extractor::S16BE: return ReadS16BE(buffer, field.firstSlot);
    case Extractor::U32BE: return ReadU32BE(buffer, field.firstSlot);
    case Extractor::F32BE: return ReadF32BE(buffer, field.firstSlot);
    }
    // Likewise, an extractor no case names reads as 0.
    return 0;
}

// For field 10, partner 8 gives {8, 10}, the same pair as for field 8, so either series of a chart
// finds it. A negative partner, or an index outside the table, gives {-1, -1}.
FieldPair PairOf(int fieldIndex) {
    if (fieldIndex < 0 || fieldIndex >= kFieldCount) return {-1, -1};
    const int partner = kFields[static_cast<std::size_t>(fieldIndex)].partner;
    if (partner < 0) return {-1, -1};
    return {std::min(fieldIndex, partner), std::max(fieldIndex, partner)};
}

// A linear scan over the 45 rows returns the first whose key matches exactly; the pointer refers
// into the static table.
const FieldSpec* FieldByKey(std::string_view key) {
    for (const FieldSpec& field : kFields)
        if (field.key == key) return &field;
    return nullptr;
}

// Any kind other than Stm is named avr.
std::string_view FrameKeyOf(FrameKind kind) { return kind == FrameKind::Stm ? "stm" : "avr"; }

} // namespace zelvora
