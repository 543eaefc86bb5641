// Points of one field against another, one per record, as dots without a
// line. The curve's parameter is the record number, so a point's record is
// what its data index names. However many points there are, a draw marks
// the pixels the points fall on and stamps one dot per marked pixel: at a
// million records that is one pass over the points and a few thousand dots,
// not a million shapes. The point under the pointer is the nearest one in
// pixels, found from a grid of the points built once per drawing: only the
// cells near the pointer are looked at.
#pragma once

#include <QColor>
#include <QImage>
#include <qcustomplot.h>
#include <vector>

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
    // The nearest point's data index and squared distance by looking at every
    // point: what selectTest answers, the slow way.
    std::pair<int, double> NearestByScan(const QPointF& pos) const;
    // The points, in record order; set only here, so that the grid and the
    // dots drawn follow them.
    void SetPoints(const QVector<QCPCurveData>& points);

protected:
    void draw(QCPPainter* painter) override;

private:
    std::pair<int, double> NearestByGrid(const QPointF& pos) const;
    void IndexPoints();
    QImage Dots(int width, int height, qreal ratio) const;

    QColor color_ = Qt::black;
    double radius_ = 2.0;

    // The grid: the finite points' bounds cut into columns x rows cells, each
    // point's data index listed by cell (cell c's from cellStart_[c] on).
    struct Grid {
        double left = 0.0, bottom = 0.0, cellWidth = 0.0, cellHeight = 0.0;
        int columns = 1, rows = 1;
        std::vector<int> cellStart;
        std::vector<int> points;
    };
    Grid grid_;
    int generation_ = 0; // counts SetPoints
    // The dots of the last draw and what they were drawn for: a replot of the
    // same points in the same view stamps them again rather than marking anew.
    struct DrawnDots {
        int generation = -1;
        QCPRange keys, values;
        QRect area;
        qreal ratio = 0.0;
        QRgb color = 0;
        double radius = 0.0;
        QImage image;
    };
    DrawnDots drawn_;
};

} // namespace zelvora
