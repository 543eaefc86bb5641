// The tab control SSTab1. Its controls are placed relative to the tab
// control's own corner, tab strip included; PageOrigin tells where the pages
// start so that they can be placed so.
#pragma once

#include <QTabWidget>

namespace zelvora {

class TabControl : public QTabWidget {
    Q_OBJECT
public:
    using QTabWidget::QTabWidget;
    // Top-left corner of the pages in the tab control's coordinates, for the
    // control's present size, font and tabs.
    QPoint PageOrigin() const;
};

} // namespace zelvora
