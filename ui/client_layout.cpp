/*
 * Keeps each added control's design geometry and anchors, and on every resize of the area offsets
 * or stretches each one by the area's size less its design size. The owner's callback then gets
 * the same difference, so controls it places itself can follow.
 */
#include "client_layout.h"

#include <QEvent>
#include <QWidget>

namespace zelvora {

ClientLayout::ClientLayout(QWidget* area, QSize design, QSize shrinkable)
    : QObject(area), area_(area), design_(design), shrinkable_(shrinkable) {
    // Stretching controls can give up at most `shrinkable`, so the area is kept from shrinking
    // further.
    area->setMinimumSize(SmallestSize());
    area->installEventFilter(this);
}

void ClientLayout::Add(QWidget* widget, unsigned anchors) { placed_.push_back({widget, widget->geometry(), anchors}); }

void ClientLayout::AddPage(QWidget* page) {
    const int half = design_.width() / 2;
    for (QObject* child : page->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow()) continue;
        const QRect at = widget->geometry();
        // The width test comes first. With a design width of 800 (half 400), a control 500 wide
        // grows even if it starts right of 400, one 200 wide at left 450 follows the right edge,
        // and one 200 wide at left 100 stays.
        Add(widget, at.width() > half ? kGrowWidth : at.left() > half ? kFollowRight : kStay);
    }
}

void ClientLayout::Place() {
    // Negative when the area is smaller than its design.
    const QSize extra = area_->size() - design_;
    for (const Placed& item : placed_) {
        QRect at = item.design;
        if (item.anchors & kGrowWidth) at.setWidth(at.width() + extra.width());
        if (item.anchors & kGrowHeight) at.setHeight(at.height() + extra.height());
        if (item.anchors & kFollowRight) at.translate(extra.width(), 0);
        if (item.anchors & kFollowBottom) at.translate(0, extra.height());
        item.widget->setGeometry(at);
    }
    if (afterPlacing_) afterPlacing_(extra);
}

bool ClientLayout::eventFilter(QObject* watched, QEvent* event) {
    // The base result is returned, so the resize still reaches the area.
    if (watched == area_ && event->type() == QEvent::Resize) Place();
    return QObject::eventFilter(watched, event);
}

} // namespace zelvora
