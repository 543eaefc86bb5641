// Frames draw their caption on the top border line, as the window's design
// has them, rather than above the border as Qt's own style does.
#pragma once

#include <QColor>

class QGroupBox;

namespace zelvora {

void StyleFrame(QGroupBox* frame, const QColor& captionColor);

} // namespace zelvora
