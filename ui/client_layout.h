// An area's controls stand where the window's design puts them when the area
// has its design size. A larger area widens the controls that span it and
// moves those on its right or bottom edge along; the controls that stretch
// take the extra height. A smaller area, down to its least size, takes the
// width and height from the same controls.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <functional>
#include <vector>

class QWidget;

namespace zelvora {

class ClientLayout : public QObject {
public:
    enum Anchor : unsigned {
        kStay = 0,
        kGrowWidth = 1u << 0,    // takes the area's extra width (or gives it up)
        kGrowHeight = 1u << 1,   // takes the area's extra height (or gives it up)
        kFollowRight = 1u << 2,  // moves with the area's right edge
        kFollowBottom = 1u << 3, // moves with the area's bottom edge
    };

    // The controls of `area` stand at their places for `design`; the area
    // may be up to `shrinkable` smaller than that (what the stretching
    // controls can give up), its least size.
    ClientLayout(QWidget* area, QSize design, QSize shrinkable);

    // Keeps `widget`'s present geometry as its design geometry.
    void Add(QWidget* widget, unsigned anchors);
    // The controls of a page that spans the area's width, as the page's owner
    // placed them: those wider than half the area widen with it, those
    // standing in its right half follow its right edge, the others stay.
    void AddPage(QWidget* page);
    // Called after each placement with the area's size less its design size
    // (negative when smaller), for the controls placed by their owners.
    void SetAfterPlacing(std::function<void(QSize extra)> afterPlacing) { afterPlacing_ = std::move(afterPlacing); }

    QSize DesignSize() const { return design_; }
    QSize SmallestSize() const { return design_ - shrinkable_; }
    // Places every control for the area's present size.
    void Place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Placed {
        QWidget* widget;
        QRect design;
        unsigned anchors;
    };
    QWidget* area_;
    QSize design_;
    QSize shrinkable_;
    std::vector<Placed> placed_;
    std::function<void(QSize)> afterPlacing_;
};

} // namespace zelvora
