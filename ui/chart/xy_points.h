// Points of one field against another, one per record, as dots without a
// line. The points are the records' two values, held once in record order;
// a record whose values are not both finite is no point. The curve's
// parameter is the record number, and a point's data index counts the
// points before it, as in a QCPCurve holding them (its own container stays
// empty: the interface's answers come from the values held here).
//
// However many points there are, a draw marks the pixels the points fall on
// and stamps one dot per marked pixel: a few thousand dots, not a million
// shapes. A grid of the points names the points of each cell: a view that
// holds few of them looks only at the cells that meet it, and the point
// under the pointer is found from the cells near it. The first drawing of
// new points, which reads them all anyway, builds it on the way.
#pragma once

#include <QColor>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <qcustomplot.h>
#include <span>
#include <vector>

#include "block_extents.h"
#include "core/telemetry_state.h"

namespace zelvora {

// One record's two values.
struct XyValues {
    double x;
    double y;
};

class XyPoints : public QCPCurve {
    Q_OBJECT
public:
    XyPoints(QCPAxis* keyAxis, QCPAxis* valueAxis);

    void SetDotColor(QColor color) { color_ = color; }
    // Radius of a dot in pixels at 100 %.
    void SetDotRadius(double radius) { radius_ = radius; }

    // Takes fields xField and yField of the records as the points, in record
    // order, in one pass over the records; the grid and the dots drawn follow them.
    void SetRecords(std::span<const TelemetryRecord> records, std::size_t xField, std::size_t yField);
    std::size_t RecordCount() const { return values_.size(); }
    // Record `record`'s values (from 0, below RecordCount()).
    XyValues ValuesOf(std::size_t record) const { return values_[record]; }
    // Records whose two values are not both finite: no points.
    int LeftOut() const { return static_cast<int>(leftOut_.size()); }
    // The extent of each field's finite values, over all records.
    ValueSpan XExtent() const { return xExtent_; }
    ValueSpan YExtent() const { return yExtent_; }

    // The nearest point's distance in pixels (its data index in details);
    // -1 when the position is outside the axis rect or there are no points.
    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
    // The nearest point's data index and squared distance by looking at every
    // point: what selectTest answers, the slow way.
    std::pair<int, double> NearestByScan(const QPointF& pos) const;

    // The device pixels of the plot's area at `ratio` that hold a point in
    // the present view, one byte a pixel row by row: what a draw marks before
    // it stamps the dots. By the grid's cells that meet the view, and the
    // same by looking at every point.
    std::vector<std::uint8_t> MarkedByCells(qreal ratio) const;
    std::vector<std::uint8_t> MarkedByScan(qreal ratio) const;

    // The 1D interface over the points held here.
    int dataCount() const override;
    double dataMainKey(int index) const override;
    double dataSortKey(int index) const override;
    double dataMainValue(int index) const override;
    QCPRange dataValueRange(int index) const override;
    QPointF dataPixelPosition(int index) const override;
    QCPDataSelection selectTestRect(const QRectF& rect, bool onlySelectable) const override;
    int findBegin(double sortKey, bool expandedRange = true) const override;
    int findEnd(double sortKey, bool expandedRange = true) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter* painter) override;

private:
    enum class Way { Choose, Cells, Scan };
    void Mark(std::uint8_t* marked, int width, int height, qreal ratio, Way way) const;
    std::vector<std::uint8_t> Marked(qreal ratio, Way way) const;
    void StampDots(QImage& image, const std::uint8_t* marked, qreal ratio) const;
    struct Grid;
    // Cells over the extents xs and ys for about `points` points, none of them counted yet.
    Grid GridOver(ValueSpan xs, ValueSpan ys, std::size_t points) const;
    // The bounds of the grid's columns and rows over the fields' extents.
    void BoundCells(Grid& grid) const;
    // Notes each record's cell and counts each cell's points, showing `visit` each point.
    template <class Visit>
    void NoteCells(Grid& grid, Visit visit) const;
    // Lists each point's record by cell from the notes.
    void PlaceRecords(Grid& grid) const;
    // Builds the grid of the present points unless it is built.
    void EnsureGrid() const;
    std::pair<int, double> NearestByGrid(const QPointF& pos) const;
    std::size_t PointCount() const { return values_.size() - leftOut_.size(); }
    // A point's record (from 0) from its data index, and back.
    std::size_t RecordOf(int index) const;
    int IndexOf(std::size_t record) const;
    // The points as a curve's container holds them.
    QCPDataContainer<QCPCurveData> AsContainer() const;

    QColor color_ = Qt::black;
    double radius_ = 2.0;

    std::vector<XyValues> values_;     // per record
    std::vector<std::size_t> leftOut_; // the records without a point, ascending
    ValueSpan xExtent_;
    ValueSpan yExtent_;

    // The grid: the fields' extents cut into columns x rows cells (row-major
    // from the lowest values), each point's record listed by cell, cell c's
    // from cellStart[c] on, in record order within a cell. The points of a
    // column have X values within [columnLow, columnHigh] of it, those of a
    // row Y values within [rowLow, rowHigh]: exact bounds, so that a cell
    // found wholly inside or outside a view is so for each of its points.
    struct Grid {
        int generation = -1; // of the points noted in it
        bool placed = false; // the records listed by cell, not only counted
        double left = 0.0, bottom = 0.0, cellWidth = 0.0, cellHeight = 0.0;
        double perColumn = 0.0, perRow = 0.0; // cells per unit
        int columns = 1, rows = 1;
        std::vector<int> cellStart;
        std::vector<int> records;
        std::vector<double> columnLow, columnHigh, rowLow, rowHigh;

        int CellOf(double x, double y) const;
    };
    // Noted by the pass over the records, with cells from a sample of them;
    // finished by the first drawing, which reads every point anyway, or by
    // the first look for the point under the pointer.
    mutable Grid grid_;
    mutable std::vector<std::uint16_t> cellOfRecord_; // kept for the next grid
    int generation_ = 0; // counts SetRecords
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
    std::vector<std::uint8_t> marked_; // kept for the next draw
};

} // namespace zelvora
