// Colours of the main window.
#pragma once

#include <QColor>

namespace zelvora {

inline const QColor kWindowColor(240, 240, 240);
inline const QColor kSelectedValueColor(255, 255, 192); // light yellow
inline const QColor kOtherValueColor(255, 255, 255);
inline const QColor kFrameCaptionColor(128, 128, 128);
// Black: the grey of old read faintly against the window colour.
inline const QColor kStatusTextColor(0, 0, 0);
inline const QColor kBeaconTextColor(0, 0, 192);

} // namespace zelvora
