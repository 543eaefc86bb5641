// The hex payload of a SatNOGS line, placed into the frame buffer.
#pragma once

#include <string_view>

#include "core/reader_events.h"
#include "core/telemetry_state.h"

namespace zelvora {

// Places the payload's bytes into slots 1.. (two hex digits a byte, either
// letter case). A trailing CR is set aside; a position that does not hold two
// hex digits keeps its slot; an odd last digit stands alone as a byte; bytes
// beyond slot 512 are dropped.
void PlacePayload(FrameBuffer& buffer, std::string_view payload);

// A SatNOGS frame (its hex text and reception time text) as the SatNOGS
// reader hands it on: the payload placed into buffer, data the telemetry
// slots as the decoders read them, stm and avr the signatures found in the
// hex text. A frame with neither is not telemetry of this satellite. The
// frame refers to buffer and rxTime.
DecodedFrame PlaceSatnogsFrame(FrameBuffer& buffer, std::string_view rxTime, std::string_view payload);

} // namespace zelvora
