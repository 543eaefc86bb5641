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
// Value boxes out of limits: a strong yellow under black text (contrast
// 14:1), a dark red under white text (6.6:1), so that the two differ in
// lightness as well as hue; both get a heavy black frame.
inline const QColor kLimitYellowColor(255, 210, 0);
inline const QColor kLimitRedColor(190, 0, 0);
inline const QColor kLimitYellowTextColor(0, 0, 0);
inline const QColor kLimitRedTextColor(255, 255, 255);
inline const QColor kLimitFrameColor(0, 0, 0);
inline constexpr int kLimitFrameWidth = 2; // pixels

} // namespace zelvora
