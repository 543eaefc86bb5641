// The window is laid out in twips, 15 to a logical pixel; Qt scales logical
// pixels on high-DPI screens.
#pragma once

#include <QRect>

namespace zelvora {

constexpr int Twips(int twips) { return twips / 15; }

constexpr QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}

} // namespace zelvora
