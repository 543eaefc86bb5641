/*
 * Asks the widget's style where the tab contents begin, using a frame option filled from this
 * widget's own state.
 */
#include "tab_control.h"

#include <QStyle>
#include <QStyleOptionTabWidgetFrame>

namespace zelvora {

QPoint TabControl::PageOrigin() const {
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this).topLeft();
}

} // namespace zelvora
