// Pictures of our own, drawn at run time: the small satellite of the Info
// window and the application icon.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace zelvora {

// A cube satellite with unfolded solar panels and whip antennas, in grey
// tones, 208 x 221 pixels.
QPixmap SatellitePicture();

// The application icon: the same satellite in colour, at several sizes.
QIcon ApplicationIcon();

} // namespace zelvora
