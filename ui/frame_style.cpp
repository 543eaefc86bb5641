/*
 * Gives a group box a stylesheet whose border starts half a caption line down, so the caption,
 * drawn in the margin at the top left, sits on the border line in the given colour.
 */
#include "frame_style.h"

#include <QGroupBox>

namespace zelvora {

void StyleFrame(QGroupBox* frame, const QColor& captionColor) {
    // The border runs through the middle of the caption line.
    const int captionMiddle = frame->fontMetrics().height() / 2;
    frame->setStyleSheet(QString("QGroupBox { border: 1px solid rgb(200, 200, 200); margin-top: %1px; }"
                                 "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                                 " left: 6px; top: 0px; padding: 0px 2px; color: %2; }")
                             .arg(captionMiddle)
                             .arg(captionColor.name()));
}

} // namespace zelvora
