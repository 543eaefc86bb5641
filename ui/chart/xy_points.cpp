#include "xy_points.h"

#include <QPaintDevice>
#include <algorithm>
#include <cmath>
#include <limits>

#include "reserve_with_room.h"

namespace zelvora {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr int kNoCell = std::numeric_limits<std::uint16_t>::max(); // no point: a record left out

// The linear map of an axis from coordinates to pixels, taken from two of
// its points, so that a million points cost a multiplication and an addition
// each rather than a call into the axis. Rounding keeps it non-decreasing
// (or non-increasing) in the coordinate: the pixels of a cell's bounds bound
// the pixels of its points.
struct LinearMap {
    double offset;
    double scale;
    double operator()(double coord) const { return offset + scale * coord; }
};

LinearMap MapOf(const QCPAxis& axis) {
    const double zero = axis.coordToPixel(0.0);
    return {zero, axis.coordToPixel(1.0) - zero};
}

// The map to device pixels counted from the area's edge `edge`.
LinearMap DeviceMapOf(const QCPAxis& axis, int edge, qreal ratio) {
    const LinearMap map = MapOf(axis);
    return {(map.offset - edge) * ratio, map.scale * ratio};
}

bool Finite(XyValues values) { return std::isfinite(values.x) && std::isfinite(values.y); }

// The cell of a coordinate along one axis of the grid. Non-decreasing in the
// coordinate, as the bounds of the cells require.
int CellAlong(double coord, double origin, double perCell, int cells) {
    if (cells <= 1) return 0;
    const double place = (coord - origin) * perCell;
    if (!(place > 0.0)) return 0;
    if (place >= cells - 1) return cells - 1;
    return static_cast<int>(place);
}

// Bounds of the coordinates in [low, high] whose cell along the axis is
// `cell`: a coordinate below the lower one or above the upper one falls in
// another cell. From the cell's edges, moved out until the cell changes.
std::pair<double, double> CellBounds(int cell, double origin, double perCell, int cells, double low, double high) {
    const double size = 1.0 / perCell;
    const auto beyond = [&](double edge, double direction, auto outside) {
        double step = (std::abs(edge) + std::abs(origin)) * 0x1p-52 + std::numeric_limits<double>::denorm_min();
        for (int tries = 0; tries < 64; ++tries) {
            if (outside(CellAlong(edge, origin, perCell, cells))) return edge;
            edge += direction * step;
            step *= 2.0;
        }
        return direction * kInfinity; // not found: no bound but the extent
    };
    double lower = low, upper = high;
    if (cell > 0) lower = std::max(low, beyond(origin + cell * size, -1.0, [cell](int c) { return c < cell; }));
    if (cell < cells - 1) upper = std::min(high, beyond(origin + (cell + 1) * size, 1.0, [cell](int c) { return c > cell; }));
    return {lower, upper};
}

// Where the pixels of a column or row of cells lie against the view.
enum class Reach : std::uint8_t { Outside, Partly, Inside };

// The pixels of [low, high] mapped against [0, size): the points between the
// bounds need a test only when the span is partly inside.
Reach ReachOf(LinearMap map, double low, double high, int size) {
    double first = map(low), last = map(high);
    if (first > last) std::swap(first, last);
    if (last < 0.0 || first >= size) return Reach::Outside;
    if (first >= 0.0 && last < size) return Reach::Inside;
    return Reach::Partly; // NaN too: each point is tested
}

// Marks the device pixels of points in a width x height area. Its members
// are copies: the marks are bytes, which may alias anything reached through
// a reference, so that it would be read again after each mark.
struct PixelMarker {
    LinearMap x, y;
    double width, height;
    int columns, lastColumn, lastRow;
    std::uint8_t* marked;

    // Marks the point's pixel if it lies in the area (NaN never does).
    void Tested(XyValues values) const {
        const double px = x(values.x);
        const double py = y(values.y);
        if (px >= 0.0 && px < width && py >= 0.0 && py < height) marked[At(static_cast<int>(px), static_cast<int>(py))] = 1;
    }
    // Marks the pixel of a point known to lie in the area. Held in it all
    // the same: a compiler that fuses the map's multiplication and addition
    // in one place and not in another rounds a point on the edge otherwise.
    void Known(XyValues values) const {
        const int px = std::clamp(static_cast<int>(x(values.x)), 0, lastColumn);
        const int py = std::clamp(static_cast<int>(y(values.y)), 0, lastRow);
        marked[At(px, py)] = 1;
    }
    // Through int: a double's conversion to an unsigned type costs a branch.
    std::ptrdiff_t At(int px, int py) const { return static_cast<std::ptrdiff_t>(py) * columns + px; }
};

} // namespace

int XyPoints::Grid::CellOf(double x, double y) const {
    return CellAlong(y, bottom, perRow, rows) * columns + CellAlong(x, left, perColumn, columns);
}

XyPoints::XyPoints(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPCurve(keyAxis, valueAxis) {
    setLineStyle(QCPCurve::lsNone);
    setSelectable(QCP::stNone);
    setAntialiasedScatters(false);
}

void XyPoints::SetRecords(std::span<const TelemetryRecord> records, std::size_t xField, std::size_t yField) {
    // One pass over the records, the widest memory the plot reads: the
    // values, their extents, the records without a point, and each point's
    // cell. The cells come from a sample of the records read before; the
    // pass waits for the records' memory, not for their arithmetic.
    const auto sampled = [records](std::size_t field) {
        ValueSpan span;
        const std::size_t step = std::max<std::size_t>(1, records.size() / 1024);
        for (std::size_t i = 0; i < records.size(); i += step) {
            const double value = records[i].values[field];
            if (!std::isfinite(value)) continue;
            span.low = std::min(span.low, value);
            span.high = std::max(span.high, value);
        }
        return span;
    };
    const ValueSpan xSample = sampled(xField);
    const ValueSpan ySample = sampled(yField);
    Grid grid = GridOver(xSample, ySample, records.size());
    ReserveWithRoom(values_, records.size());
    values_.clear();
    leftOut_.clear();
    ReserveWithRoom(cellOfRecord_, records.size());
    cellOfRecord_.resize(records.size());
    std::uint16_t* const noted = cellOfRecord_.data();
    int* const counts = grid.cellStart.data() + 1;
    std::size_t beyond = 0; // of the sample's extents, in the edge cells
    ValueSpan xs, ys;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const double x = records[i].values[xField];
        const double y = records[i].values[yField];
        values_.push_back({x, y});
        const bool xFinite = std::isfinite(x);
        const bool yFinite = std::isfinite(y);
        if (xFinite) {
            xs.low = std::min(xs.low, x);
            xs.high = std::max(xs.high, x);
        }
        if (yFinite) {
            ys.low = std::min(ys.low, y);
            ys.high = std::max(ys.high, y);
        }
        if (!(xFinite && yFinite)) {
            leftOut_.push_back(i);
            noted[i] = kNoCell;
            continue;
        }
        const int cell = grid.CellOf(x, y);
        noted[i] = static_cast<std::uint16_t>(cell);
        ++counts[cell];
        beyond += (x < xSample.low) | (x > xSample.high) | (y < ySample.low) | (y > ySample.high);
    }
    xExtent_ = xs;
    yExtent_ = ys;
    ++generation_;
    // Many points beyond the sample would crowd the edge cells: the first
    // drawing notes the cells again over the whole extents.
    if (beyond * 32 > PointCount()) return;
    BoundCells(grid);
    grid.generation = generation_;
    grid_ = std::move(grid);
}

XyPoints::Grid XyPoints::GridOver(ValueSpan xs, ValueSpan ys, std::size_t points) const {
    // About sixteen points to a cell, at most 255 cells a side so that a
    // cell's number fits in 16 bits: past a million points the cells grow
    // fuller instead.
    Grid grid;
    const int side = std::clamp(static_cast<int>(std::ceil(std::sqrt(static_cast<double>(points) / 16.0))), 1, 255);
    if (!xs.Empty()) {
        grid.left = xs.low;
        grid.columns = xs.high > xs.low ? side : 1;
        grid.cellWidth = (xs.high - xs.low) / grid.columns;
        grid.perColumn = 1.0 / grid.cellWidth;
    }
    if (!ys.Empty()) {
        grid.bottom = ys.low;
        grid.rows = ys.high > ys.low ? side : 1;
        grid.cellHeight = (ys.high - ys.low) / grid.rows;
        grid.perRow = 1.0 / grid.cellHeight;
    }
    grid.cellStart.assign(static_cast<std::size_t>(grid.columns) * static_cast<std::size_t>(grid.rows) + 1, 0);
    return grid;
}

void XyPoints::BoundCells(Grid& grid) const {
    // The first and last cells reach to the fields' extents, wherever the grid's edges lie.
    for (int c = 0; c < grid.columns; ++c) {
        const auto [low, high] = CellBounds(c, grid.left, grid.perColumn, grid.columns, xExtent_.low, xExtent_.high);
        grid.columnLow.push_back(low);
        grid.columnHigh.push_back(high);
    }
    for (int r = 0; r < grid.rows; ++r) {
        const auto [low, high] = CellBounds(r, grid.bottom, grid.perRow, grid.rows, yExtent_.low, yExtent_.high);
        grid.rowLow.push_back(low);
        grid.rowHigh.push_back(high);
    }
}

template <class Visit>
void XyPoints::NoteCells(Grid& grid, Visit visit) const {
    // Each record's cell noted and each cell's points counted, at the next cell's start.
    ReserveWithRoom(cellOfRecord_, values_.size());
    cellOfRecord_.resize(values_.size());
    std::uint16_t* noted = cellOfRecord_.data();
    int* counts = grid.cellStart.data() + 1;
    const XyValues* const end = values_.data() + values_.size();
    const bool allPoints = leftOut_.empty();
    for (const XyValues* values = values_.data(); values != end; ++values, ++noted) {
        if (!allPoints && !Finite(*values)) {
            *noted = kNoCell;
            continue; // and nothing to mark
        }
        const int cell = grid.CellOf(values->x, values->y);
        *noted = static_cast<std::uint16_t>(cell);
        ++counts[cell];
        visit(*values);
    }
}

void XyPoints::PlaceRecords(Grid& grid) const {
    // Each point's record put in its cell's place, in record order.
    for (std::size_t c = 1; c < grid.cellStart.size(); ++c) grid.cellStart[c] += grid.cellStart[c - 1];
    ReserveWithRoom(grid.records, PointCount());
    grid.records.resize(PointCount());
    int* const records = grid.records.data();
    std::vector<int> next(grid.cellStart.begin(), grid.cellStart.end() - 1);
    const std::uint16_t* const noted = cellOfRecord_.data();
    for (std::size_t record = 0; record < cellOfRecord_.size(); ++record) {
        const int cell = noted[record];
        if (cell != kNoCell) records[next[static_cast<std::size_t>(cell)]++] = static_cast<int>(record);
    }
    grid.placed = true;
}

void XyPoints::EnsureGrid() const {
    if (grid_.generation != generation_) {
        Grid grid = GridOver(xExtent_, yExtent_, PointCount());
        BoundCells(grid);
        NoteCells(grid, [](XyValues) {});
        grid.generation = generation_;
        grid_ = std::move(grid);
    }
    if (!grid_.placed) PlaceRecords(grid_);
}

void XyPoints::draw(QCPPainter* painter) {
    if (PointCount() == 0 || !mKeyAxis || !mValueAxis) return;
    const QRect area = clipRect();
    if (area.isEmpty()) return;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const bool same = drawn_.generation == generation_ && drawn_.keys == mKeyAxis->range() &&
                      drawn_.values == mValueAxis->range() && drawn_.area == area && drawn_.ratio == ratio &&
                      drawn_.color == color_.rgba() && drawn_.radius == radius_;
    if (!same) {
        const int width = static_cast<int>(std::ceil(area.width() * ratio));
        const int height = static_cast<int>(std::ceil(area.height() * ratio));
        marked_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        Mark(marked_.data(), width, height, ratio, Way::Choose);
        if (drawn_.image.size() != QSize(width, height)) drawn_.image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        StampDots(drawn_.image, marked_.data(), ratio);
        drawn_.image.setDevicePixelRatio(ratio);
        drawn_.generation = generation_;
        drawn_.keys = mKeyAxis->range();
        drawn_.values = mValueAxis->range();
        drawn_.area = area;
        drawn_.ratio = ratio;
        drawn_.color = color_.rgba();
        drawn_.radius = radius_;
    }
    painter->drawImage(area.topLeft(), drawn_.image);
}

std::vector<std::uint8_t> XyPoints::MarkedByCells(qreal ratio) const { return Marked(ratio, Way::Cells); }

std::vector<std::uint8_t> XyPoints::MarkedByScan(qreal ratio) const { return Marked(ratio, Way::Scan); }

std::vector<std::uint8_t> XyPoints::Marked(qreal ratio, Way way) const {
    const QRect area = clipRect();
    const int width = static_cast<int>(std::ceil(area.width() * ratio));
    const int height = static_cast<int>(std::ceil(area.height() * ratio));
    std::vector<std::uint8_t> marked(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (PointCount() > 0 && mKeyAxis && mValueAxis) Mark(marked.data(), width, height, ratio, way);
    return marked;
}

void XyPoints::Mark(std::uint8_t* marked, int width, int height, qreal ratio, Way way) const {
    const QRect area = clipRect();
    const PixelMarker marker{DeviceMapOf(*mKeyAxis, area.left(), ratio),
                             DeviceMapOf(*mValueAxis, area.top(), ratio),
                             static_cast<double>(width),
                             static_cast<double>(height),
                             width,
                             width - 1,
                             height - 1,
                             marked};
    const auto markAll = [marker, first = values_.data(), end = values_.data() + values_.size()] {
        for (const XyValues* values = first; values != end; ++values) marker.Tested(*values);
    };
    if (way == Way::Scan) return markAll();
    // The first drawing of new points reads them all: the grid is finished on the way.
    if (way == Way::Choose && !(grid_.generation == generation_ && grid_.placed)) {
        if (grid_.generation == generation_) {
            markAll();
        } else {
            Grid grid = GridOver(xExtent_, yExtent_, PointCount());
            BoundCells(grid);
            NoteCells(grid, [marker](XyValues values) { marker.Tested(values); });
            grid.generation = generation_;
            grid_ = std::move(grid);
        }
        PlaceRecords(grid_);
        return;
    }
    EnsureGrid();

    // The columns and rows of cells against the view; those wholly outside hold no point in it.
    const Grid& grid = grid_;
    const auto columns = static_cast<std::size_t>(grid.columns);
    std::vector<Reach> columnReach, rowReach;
    std::size_t firstColumn = columns, lastColumn = 0;
    for (std::size_t c = 0; c < columns; ++c) {
        columnReach.push_back(ReachOf(marker.x, grid.columnLow[c], grid.columnHigh[c], width));
        if (columnReach[c] == Reach::Outside) continue;
        firstColumn = std::min(firstColumn, c);
        lastColumn = c;
    }
    if (firstColumn > lastColumn) return;
    std::size_t inView = 0;
    for (std::size_t r = 0; r < static_cast<std::size_t>(grid.rows); ++r) {
        rowReach.push_back(ReachOf(marker.y, grid.rowLow[r], grid.rowHigh[r], height));
        if (rowReach[r] != Reach::Outside)
            inView += static_cast<std::size_t>(grid.cellStart[r * columns + lastColumn + 1] - grid.cellStart[r * columns + firstColumn]);
    }

    // A view over many of the points reads them all in record order, straight
    // through memory; one over a few reads those of its cells, each from
    // wherever it lies. A quarter is about where the two cost the same.
    if (way == Way::Choose && inView * 4 > PointCount()) return markAll();
    for (std::size_t r = 0; r < rowReach.size(); ++r) {
        if (rowReach[r] == Reach::Outside) continue;
        for (std::size_t c = firstColumn; c <= lastColumn; ++c) {
            if (columnReach[c] == Reach::Outside) continue;
            const int* record = grid.records.data() + grid.cellStart[r * columns + c];
            const int* const last = grid.records.data() + grid.cellStart[r * columns + c + 1];
            if (rowReach[r] == Reach::Inside && columnReach[c] == Reach::Inside) {
                for (; record != last; ++record) marker.Known(values_[static_cast<std::size_t>(*record)]);
            } else {
                for (; record != last; ++record) marker.Tested(values_[static_cast<std::size_t>(*record)]);
            }
        }
    }
}

void XyPoints::StampDots(QImage& image, const std::uint8_t* marked, qreal ratio) const {
    // A round dot around each marked pixel: the pixels dx, dy with
    // dx * dx + dy * dy <= reach * reach + reach / 2, as a span per row of the dot.
    const int reach = std::max(1, static_cast<int>(std::lround(radius_ * ratio)));
    std::vector<int> halfWidth;
    for (int dy = -reach; dy <= reach; ++dy) {
        int half = 0;
        while (half < reach && (half + 1) * (half + 1) + dy * dy <= reach * reach + reach / 2) ++half;
        halfWidth.push_back(half);
    }
    image.fill(Qt::transparent);
    const int width = image.width();
    const int height = image.height();
    const QRgb rgb = color_.rgba();
    uchar* const bits = image.bits();
    const auto stride = static_cast<std::size_t>(image.bytesPerLine());
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* line = marked + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
        for (int column = 0; column < width; ++column) {
            if (!line[column]) continue;
            for (int dy = std::max(-reach, -row); dy <= std::min(reach, height - 1 - row); ++dy) {
                const int half = halfWidth[static_cast<std::size_t>(dy + reach)];
                auto* out = reinterpret_cast<QRgb*>(bits + static_cast<std::size_t>(row + dy) * stride);
                std::fill(out + std::max(0, column - half), out + std::min(width, column + half + 1), rgb);
            }
        }
    }
}

double XyPoints::selectTest(const QPointF& pos, bool onlySelectable, QVariant* details) const {
    if ((onlySelectable && mSelectable == QCP::stNone) || PointCount() == 0 || !mKeyAxis || !mValueAxis) return -1;
    if (!mKeyAxis->axisRect()->rect().contains(pos.toPoint())) return -1;
    const auto [index, nearest] = NearestByGrid(pos);
    if (index < 0) return -1;
    if (details) details->setValue(QCPDataSelection(QCPDataRange(index, index + 1)));
    return std::sqrt(nearest);
}

std::pair<int, double> XyPoints::NearestByScan(const QPointF& pos) const {
    const LinearMap x = MapOf(*mKeyAxis);
    const LinearMap y = MapOf(*mValueAxis);
    double nearest = kInfinity;
    int index = -1;
    int i = 0;
    for (const XyValues values : values_) {
        if (!Finite(values)) continue;
        const double dx = x(values.x) - pos.x();
        const double dy = y(values.y) - pos.y();
        const double distance = dx * dx + dy * dy;
        if (distance < nearest) {
            nearest = distance;
            index = i;
        }
        ++i;
    }
    return {index, nearest};
}

std::pair<int, double> XyPoints::NearestByGrid(const QPointF& pos) const {
    EnsureGrid();
    const LinearMap x = MapOf(*mKeyAxis);
    const LinearMap y = MapOf(*mValueAxis);
    const Grid& grid = grid_;
    // The pointer's cell, or the nearest one when it lies beyond the points.
    const auto cellAlong = [](double pixel, const LinearMap& map, double origin, double cell, int cells) {
        const double coord = (pixel - map.offset) / map.scale;
        if (cell <= 0.0 || !std::isfinite(coord)) return 0;
        return static_cast<int>(std::clamp(std::floor((coord - origin) / cell), 0.0, cells - 1.0));
    };
    const int column = cellAlong(pos.x(), x, grid.left, grid.cellWidth, grid.columns);
    const int row = cellAlong(pos.y(), y, grid.bottom, grid.cellHeight, grid.rows);
    // A point k rings of cells away lies at least k - 1 cells' width or
    // height from the pointer; two more rings stand for rounding at the cells' edges.
    const double cellPixels = std::min(grid.columns > 1 ? std::abs(grid.cellWidth * x.scale) : kInfinity,
                                       grid.rows > 1 ? std::abs(grid.cellHeight * y.scale) : kInfinity);
    double nearest = kInfinity;
    int found = -1; // a record
    const auto lookAt = [&](int c, int r) {
        if (c < 0 || c >= grid.columns || r < 0 || r >= grid.rows) return;
        const auto cell = static_cast<std::size_t>(r * grid.columns + c);
        for (int p = grid.cellStart[cell]; p < grid.cellStart[cell + 1]; ++p) {
            const int record = grid.records[static_cast<std::size_t>(p)];
            const XyValues values = values_[static_cast<std::size_t>(record)];
            const double dx = x(values.x) - pos.x();
            const double dy = y(values.y) - pos.y();
            const double distance = dx * dx + dy * dy;
            // As a scan in record order: the first of equally near points.
            if (distance < nearest || (distance == nearest && record < found)) {
                nearest = distance;
                found = record;
            }
        }
    };
    const int rings = std::max(grid.columns, grid.rows);
    for (int ring = 0; ring <= rings; ++ring) {
        const double reach = (ring - 3) * cellPixels;
        if (found >= 0 && reach > 0.0 && reach * reach > nearest) break;
        for (int c = column - ring; c <= column + ring; ++c) {
            lookAt(c, row - ring);
            if (ring > 0) lookAt(c, row + ring);
        }
        for (int r = row - ring + 1; r <= row + ring - 1; ++r) {
            lookAt(column - ring, r);
            lookAt(column + ring, r);
        }
    }
    if (found < 0) return {-1, nearest};
    return {IndexOf(static_cast<std::size_t>(found)), nearest};
}

std::size_t XyPoints::RecordOf(int index) const {
    // Left-out record j has leftOut_[j] - j points before it: those at or
    // below the index come before the point.
    std::size_t before = 0, after = leftOut_.size();
    while (before < after) {
        const std::size_t middle = (before + after) / 2;
        if (leftOut_[middle] - middle <= static_cast<std::size_t>(index)) before = middle + 1;
        else after = middle;
    }
    return static_cast<std::size_t>(index) + before;
}

int XyPoints::IndexOf(std::size_t record) const {
    const auto before = std::lower_bound(leftOut_.begin(), leftOut_.end(), record) - leftOut_.begin();
    return static_cast<int>(record) - static_cast<int>(before);
}

int XyPoints::dataCount() const { return static_cast<int>(PointCount()); }

double XyPoints::dataMainKey(int index) const {
    return index >= 0 && index < dataCount() ? values_[RecordOf(index)].x : 0.0;
}

double XyPoints::dataSortKey(int index) const {
    return index >= 0 && index < dataCount() ? static_cast<double>(RecordOf(index) + 1) : 0.0;
}

double XyPoints::dataMainValue(int index) const {
    return index >= 0 && index < dataCount() ? values_[RecordOf(index)].y : 0.0;
}

QCPRange XyPoints::dataValueRange(int index) const {
    const double value = dataMainValue(index);
    return index >= 0 && index < dataCount() ? QCPRange(value, value) : QCPRange(0, 0);
}

QPointF XyPoints::dataPixelPosition(int index) const {
    if (index < 0 || index >= dataCount()) return {};
    const XyValues values = values_[RecordOf(index)];
    return coordsToPixels(values.x, values.y);
}

QCPDataSelection XyPoints::selectTestRect(const QRectF& rect, bool onlySelectable) const {
    // The points inside the rectangle, as runs of data indices.
    QCPDataSelection result;
    if ((onlySelectable && mSelectable == QCP::stNone) || PointCount() == 0 || !mKeyAxis || !mValueAxis) return result;
    double key1, value1, key2, value2;
    pixelsToCoords(rect.topLeft(), key1, value1);
    pixelsToCoords(rect.bottomRight(), key2, value2);
    const QCPRange keys(key1, key2);
    const QCPRange values(value1, value2);
    int runBegin = -1;
    int index = 0;
    for (const XyValues point : values_) {
        if (!Finite(point)) continue;
        const bool inside = keys.contains(point.x) && values.contains(point.y);
        if (inside && runBegin < 0) runBegin = index;
        if (!inside && runBegin >= 0) {
            result.addDataRange(QCPDataRange(runBegin, index), false);
            runBegin = -1;
        }
        ++index;
    }
    if (runBegin >= 0) result.addDataRange(QCPDataRange(runBegin, index), false);
    result.simplify();
    return result;
}

int XyPoints::findBegin(double sortKey, bool expandedRange) const {
    // The first point whose record number is not below sortKey; with
    // expandedRange the one before it.
    int before = 0, after = dataCount();
    while (before < after) {
        const int middle = before + (after - before) / 2;
        if (dataSortKey(middle) < sortKey) before = middle + 1;
        else after = middle;
    }
    return expandedRange && before > 0 ? before - 1 : before;
}

int XyPoints::findEnd(double sortKey, bool expandedRange) const {
    // The first point whose record number is above sortKey; with
    // expandedRange the one after it.
    int before = 0, after = dataCount();
    while (before < after) {
        const int middle = before + (after - before) / 2;
        if (!(sortKey < dataSortKey(middle))) before = middle + 1;
        else after = middle;
    }
    return expandedRange && before < dataCount() ? before + 1 : before;
}

QCPDataContainer<QCPCurveData> XyPoints::AsContainer() const {
    QCPDataContainer<QCPCurveData> container;
    QVector<QCPCurveData> points;
    points.reserve(static_cast<qsizetype>(PointCount()));
    for (std::size_t record = 0; record < values_.size(); ++record)
        if (Finite(values_[record])) points.append(QCPCurveData(static_cast<double>(record + 1), values_[record].x, values_[record].y));
    container.set(points, true);
    return container;
}

QCPRange XyPoints::getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const {
    return AsContainer().keyRange(foundRange, inSignDomain);
}

QCPRange XyPoints::getValueRange(bool& foundRange, QCP::SignDomain inSignDomain, const QCPRange& inKeyRange) const {
    return AsContainer().valueRange(foundRange, inSignDomain, inKeyRange);
}

} // namespace zelvora
