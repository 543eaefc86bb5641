// Points of one field against another, one per record, as dots without a
// line. The curve's parameter is the record number, so a point's record is
// what its data index names. However many points there are, a draw marks
// the pixels the points fall on and stamps one dot per marked pixel: at a
// million records that is one pass over the points and a few thousand dots,
// not a million shapes. The point under the pointer is the nearest one in
// pixels, found in one pass as well.
#pragma once

#include <QColor>
#include <qcustomplot.h>

namespace zelvora {

class XyPoints : public QCPCurve {
    Q_OBJECT
public:
    XyPoints(QCPAxis* keyAxis, QCPAxis* valueAxis);

    void SetDotColor(QColor color) { color_ = color; }
    // Radius of a dot in pixels at 100 %.
    void SetDotRadius(double radius) { radius_ = radius; }

    // The nearest point's distance in pixels (its data index in details);
    // -1 when the position is outside the axis rect or there are no points.
    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;

protected:
    void draw(QCPPainter* painter) override;

private:
    QColor color_ = Qt::black;
    double radius_ = 2.0;
};

} // namespace zelvora
