// The small satellite of the Info window, drawn at run time.
#pragma once

#include <QPixmap>

namespace zelvora {

// A cube satellite with unfolded solar panels and whip antennas, in grey
// tones, 208 x 221 pixels.
QPixmap SatellitePicture();

} // namespace zelvora
