#include "field_table.h"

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
constexpr FieldSpec Plain(int index, std::string_view caption, S source, int first, int last, E extractor) {
    return {index, caption, "", source, first, last, extractor, C::None, F::General, "", false, false};
}

constexpr FieldSpec Measured(int index, std::string_view caption, std::string_view unit, int first, int last,
                             C conversion) {
    return {index, caption, unit, S::Stm, first, last, E::S16BE, conversion, F::TwoDecimals, "", true, false};
}

} // namespace

const std::array<FieldSpec, 45> kFields = {{
    Plain(0, "ID", S::Stm, 20, 21, E::U16BE),
    Plain(1, "Config", S::Stm, 22, 22, E::U8),
    Plain(2, "Last Command", S::Stm, 23, 23, E::U8),
    // The tool tip of field 3 belongs to the window's design, not to the reset.
    {3, "Payload Mode", "", S::Stm, 24, 24, E::U8, C::None, F::General, kPayloadModeTip, false, false},
    Plain(4, "TX Mode", S::Stm, 25, 25, E::U8),
    Plain(5, "TX Gain", S::Stm, 26, 27, E::S16BE),
    Measured(6, "3v3 Current", "mA", 28, 29, C::Div10),
    Measured(7, "3v3 Voltage", "V", 30, 31, C::Div2000),
    Measured(8, "Battery Curr TX", "mA", 32, 33, C::Div2_5),
    Measured(9, "Battery Volt TX", "V", 34, 35, C::Div2000),
    Measured(10, "Battery Curr RX", "mA", 36, 37, C::Div2_5),
    Measured(11, "Battery Volt RX", "V", 38, 39, C::Div2000),
    Measured(12, "STM32 Temp", "C", 40, 41, C::Stm32Temp),
    Measured(13, "PA Temp", "C", 42, 43, C::PaTemp),
    Plain(14, "TX RF", S::Stm, 44, 45, E::U16BE),
    Plain(15, "RX RF", S::Stm, 46, 47, E::U16BE),
    Plain(16, "TX Err RF", S::Stm, 48, 49, E::U16BE),
    Plain(17, "RX Err RF", S::Stm, 50, 51, E::U16BE),
    Plain(18, "TX CAN", S::Stm, 52, 53, E::U16BE),
    Plain(19, "RX CAN", S::Stm, 54, 55, E::U16BE),
    Plain(20, "TX Err CAN", S::Stm, 56, 57, E::U16BE),
    Plain(21, "RX Err CAN", S::Stm, 58, 59, E::U16BE),
    Plain(22, "TC", S::Stm, 60, 63, E::U32BE),
    Plain(23, "DC RM TC", S::Stm, 64, 65, E::S16BE),
    Plain(24, "DC FM HAM", S::Stm, 66, 67, E::S16BE),
    {25, "RSSI FM TC", "", S::Stm, 68, 71, E::U32BE, C::None, F::General, kXyGraphTip, false, true},
    {26, "RSSI FM HAM", "", S::Stm, 72, 75, E::U32BE, C::None, F::General, kXyGraphTip, false, true},
    Plain(27, "Reset Flag", S::Stm, 76, 76, E::U8),
    Plain(28, "Sys Flag", S::Stm, 77, 77, E::U8),
    Plain(29, "DMA Overflow", S::Stm, 78, 79, E::U16BE),
    Plain(30, "Runtime MSB", S::Stm, 80, 81, E::U16BE),
    Plain(31, "Runtime LSB", S::Avr, 14, 15, E::U16BE),
    Plain(32, "Reset Count", S::Avr, 16, 19, E::U32BE),
    Plain(33, "CTCSS Count", S::Avr, 20, 23, E::U32BE),
    // The micro sign unit belongs to the window's design, not to the reset.
    {34, "CTCSS Detection", "\xB5T", S::Avr, 24, 27, E::F32BE, C::None, F::TwoDecimals, "", false, false},
    Plain(35, "AFD7021 LD", S::Avr, 28, 28, E::U8),
    Plain(36, "Error FlagMagn Z", S::Avr, 29, 30, E::S16BE),
    Plain(37, "TX 232 Count", S::Avr, 36, 37, E::U16BE),
    Plain(38, "RX 232 Count", S::Avr, 38, 39, E::U16BE),
    {39, "Runtime", "ms", S::Avr, 40, 43, E::U32BE, C::None, F::General, "", true, false},
    Plain(40, "RSSI analog", S::Avr, 44, 44, E::U8),
    Plain(41, "RSSI Const Count", S::Avr, 45, 45, E::U8),
    Plain(42, "Unlock Count", S::Avr, 46, 46, E::U8),
    Plain(43, "Reset Flag", S::Avr, 47, 47, E::U8),
    Plain(44, "Reset Count", S::Avr, 48, 51, E::U32BE),
}};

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
    return 0;
}

FieldPair PairOf(int fieldIndex) {
    switch (fieldIndex) {
    case 8: case 10: return {8, 10};
    case 9: case 11: return {9, 11};
    case 12: case 13: return {12, 13};
    case 23: case 24: return {23, 24};
    case 25: case 26: return {25, 26};
    default: return {-1, -1};
    }
}

} // namespace zelvora
