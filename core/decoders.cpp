/*
 * Each decoder takes a new record of its frame kind from TelemetryState and returns false when
 * NewRecord gives null. Otherwise it fills the record from the state's current frame through the
 * field table, and the AVR decoder then copies the beacon characters.
 */
#include "decoders.h"

#include "field_table.h"

namespace zelvora {

namespace {

// Writes only the fields of the given frame kind, at values[field.index]; values of the other kind
// stay as the record held them.
void FillValues(TelemetryRecord& record, const FrameBuffer& buffer, FrameKind source) {
    for (const FieldSpec& field : kFields) {
        if (field.source != source) continue;
        record.values[static_cast<std::size_t>(field.index)] =
            ApplyConversion(field.conversion, ExtractField(field, buffer));
    }
}

} // namespace

bool DecodeStmFrame(TelemetryState& state) {
    TelemetryRecord* record = state.NewRecord(FrameKind::Stm);
    if (record == nullptr) return false;
    FillValues(*record, state.Frame(), FrameKind::Stm);
    return true;
}

bool DecodeAvrFrame(TelemetryState& state) {
    TelemetryRecord* record = state.NewRecord(FrameKind::Avr);
    if (record == nullptr) return false;
    FillValues(*record, state.Frame(), FrameKind::Avr);
    // Exactly six characters, zero bytes included; a reused record loses its old text.
    record->beaconText.resize(kBeaconLength);
    for (int i = 0; i < kBeaconLength; ++i)
        record->beaconText[static_cast<std::size_t>(i)] = static_cast<char>(state.Frame().Slot(kBeaconFirstSlot + i));
    return true;
}

} // namespace zelvora
