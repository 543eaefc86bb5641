// The one table of the 45 telemetry fields: key, caption, unit, source frame,
// slots, extractor, conversion, display format, tool tip and chart pair. Decoders, the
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

inline constexpr int kFieldCount = 45; // field indices 0..44

struct FieldSpec {
    int index;
    // The field's stable name: lowercase ASCII letters, digits and "_", at
    // most 32 characters, unique. Captions repeat ("Reset Flag", "Reset
    // Count"); keys never do, so files and commands name fields by key.
    std::string_view key;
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
    // The other field of the two-series chart this field belongs to; -1 for none.
    int partner;
};

extern const std::array<FieldSpec, kFieldCount> kFields;

// The field of that key; nullptr for a key no field has.
const FieldSpec* FieldByKey(std::string_view key);

// "stm" or "avr": the frame a field comes from, as listings name it.
std::string_view FrameKeyOf(FrameKind kind);

// Applies a field's conversion to its raw extracted value, in 64-bit real
// arithmetic and in the documented order of steps.
double ApplyConversion(Conversion conversion, double raw);

// The raw value of one field read from the frame buffer with its extractor.
class FrameBuffer;
double ExtractField(const FieldSpec& field, const FrameBuffer& buffer);

// The pair a field belongs to for two-series charts (its partner column),
// lower index first; {-1, -1} for fields without a pair or outside 0..44.
struct FieldPair { int first; int second; };
FieldPair PairOf(int fieldIndex);

inline constexpr std::string_view kBeaconCaption = "Beacon";
inline constexpr int kBeaconFirstSlot = 30; // beacon text: slots 30..35
inline constexpr int kBeaconLength = 6;

} // namespace zelvora
