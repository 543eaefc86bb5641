// The one table of the 45 telemetry fields: caption, unit, source frame,
// slots, extractor, conversion, display format and tool tip. Decoders, the
// grid, the CSV header, the report and the charts all read it. The frame
// kinds and their signatures sit beside it in frame_kind.h.
#pragma once

#include <array>
#include <string_view>

#include "frame_kind.h"

namespace zelvora {

enum class Extractor { U8, U16BE, S16BE, U32BE, F32BE };
enum class Conversion {
    None,
    Div10,        // 3v3 current
    Div2000,      // voltages
    Div2_5,       // battery currents
    Stm32Temp,    // x * 0.29296875, - 304, + 25
    PaTemp,       // x / 8, / 16
};
enum class DisplayFormat { General, TwoDecimals };

struct FieldSpec {
    int index;
    std::string_view caption;
    // Unit text (ISO-8859-1 bytes). Field 34's "\xB5T" belongs to the window's
    // design and is not written by the grid reset; see unitSetByReset.
    std::string_view unit;
    FrameKind source;
    int firstSlot;
    int lastSlot;
    Extractor extractor;
    Conversion conversion;
    DisplayFormat format;
    std::string_view toolTip;
    bool unitSetByReset;    // the grid reset writes this unit
    bool toolTipSetByReset; // the grid reset writes this tool tip
};

extern const std::array<FieldSpec, 45> kFields;

// Applies a field's conversion to its raw extracted value, in 64-bit real
// arithmetic and in the documented order of steps.
double ApplyConversion(Conversion conversion, double raw);

// The raw value of one field read from the frame buffer with its extractor.
class FrameBuffer;
double ExtractField(const FieldSpec& field, const FrameBuffer& buffer);

// The pair a field belongs to for two-series charts, lower index first;
// {-1, -1} for fields without a pair.
struct FieldPair { int first; int second; };
FieldPair PairOf(int fieldIndex);

inline constexpr std::string_view kBeaconCaption = "Beacon";
inline constexpr int kBeaconFirstSlot = 30; // beacon text: slots 30..35
inline constexpr int kBeaconLength = 6;

} // namespace zelvora
