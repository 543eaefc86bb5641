#include "xy_points.h"

#include <QImage>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace zelvora {

namespace {

// The linear map of an axis from coordinates to pixels, taken from two of
// its points, so that a million points cost two multiplications each rather
// than two calls into the axis.
struct LinearMap {
    double offset;
    double scale;
    double operator()(double coord) const { return offset + scale * coord; }
};

LinearMap MapOf(const QCPAxis& axis) {
    const double zero = axis.coordToPixel(0.0);
    return {zero, axis.coordToPixel(1.0) - zero};
}

} // namespace

XyPoints::XyPoints(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPCurve(keyAxis, valueAxis) {
    setLineStyle(QCPCurve::lsNone);
    setSelectable(QCP::stNone);
    setAntialiasedScatters(false);
}

void XyPoints::SetPoints(const QVector<QCPCurveData>& points) {
    mDataContainer->set(points, true); // in record order already
    ++generation_;
    IndexPoints();
}

void XyPoints::draw(QCPPainter* painter) {
    if (mDataContainer->isEmpty() || !mKeyAxis || !mValueAxis) return;
    const QRect area = clipRect();
    if (area.isEmpty()) return;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const int width = static_cast<int>(std::ceil(area.width() * ratio));
    const int height = static_cast<int>(std::ceil(area.height() * ratio));
    const bool same = drawn_.generation == generation_ && drawn_.keys == mKeyAxis->range() &&
                      drawn_.values == mValueAxis->range() && drawn_.area == area && drawn_.ratio == ratio &&
                      drawn_.color == color_.rgba() && drawn_.radius == radius_;
    if (!same) {
        drawn_.image = Dots(width, height, ratio);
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

QImage XyPoints::Dots(int width, int height, qreal ratio) const {
    const QRect area = clipRect();
    const LinearMap x = MapOf(*mKeyAxis);
    const LinearMap y = MapOf(*mValueAxis);

    // The device pixels that hold a point.
    std::vector<std::uint8_t> marked(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (const QCPCurveData& point : *mDataContainer) {
        const double px = (x(point.key) - area.left()) * ratio;
        const double py = (y(point.value) - area.top()) * ratio;
        if (!(px >= 0.0 && px < width && py >= 0.0 && py < height)) continue; // NaN fails too
        marked[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)] = 1;
    }

    // A round dot around each marked pixel.
    const int reach = std::max(1, static_cast<int>(std::lround(radius_ * ratio)));
    std::vector<QPoint> dot;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (dx * dx + dy * dy <= reach * reach + reach / 2) dot.emplace_back(dx, dy);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QRgb rgb = color_.rgba();
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* line = marked.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
        for (int column = 0; column < width; ++column) {
            if (!line[column]) continue;
            for (const QPoint offset : dot) {
                const int px = column + offset.x();
                const int py = row + offset.y();
                if (px >= 0 && px < width && py >= 0 && py < height)
                    reinterpret_cast<QRgb*>(image.scanLine(py))[px] = rgb;
            }
        }
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

void XyPoints::IndexPoints() {
    // About sixteen points to a cell, at most 1024 cells a side.
    Grid grid;
    const auto count = static_cast<std::size_t>(mDataContainer->size());
    double left = std::numeric_limits<double>::infinity(), right = -left, bottom = left, top = -left;
    for (const QCPCurveData& point : *mDataContainer) {
        if (!std::isfinite(point.key) || !std::isfinite(point.value)) continue;
        left = std::min(left, point.key);
        right = std::max(right, point.key);
        bottom = std::min(bottom, point.value);
        top = std::max(top, point.value);
    }
    const int side = std::clamp(static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count) / 16.0))), 1, 1024);
    if (left <= right) {
        grid.left = left;
        grid.bottom = bottom;
        grid.columns = right > left ? side : 1;
        grid.rows = top > bottom ? side : 1;
        grid.cellWidth = (right - left) / grid.columns;
        grid.cellHeight = (top - bottom) / grid.rows;
    }
    const auto cellOf = [&grid](const QCPCurveData& point) {
        const auto along = [](double coord, double origin, double cell, int cells) {
            if (cell <= 0.0) return 0;
            return std::clamp(static_cast<int>((coord - origin) / cell), 0, cells - 1);
        };
        return along(point.value, grid.bottom, grid.cellHeight, grid.rows) * grid.columns +
               along(point.key, grid.left, grid.cellWidth, grid.columns);
    };
    // Counted, then each point's index put in its cell's place.
    grid.cellStart.assign(static_cast<std::size_t>(grid.columns * grid.rows) + 1, 0);
    for (const QCPCurveData& point : *mDataContainer)
        if (std::isfinite(point.key) && std::isfinite(point.value)) ++grid.cellStart[static_cast<std::size_t>(cellOf(point)) + 1];
    for (std::size_t c = 1; c < grid.cellStart.size(); ++c) grid.cellStart[c] += grid.cellStart[c - 1];
    grid.points.resize(static_cast<std::size_t>(grid.cellStart.back()));
    std::vector<int> next(grid.cellStart.begin(), grid.cellStart.end() - 1);
    int index = 0;
    for (const QCPCurveData& point : *mDataContainer) {
        if (std::isfinite(point.key) && std::isfinite(point.value))
            grid.points[static_cast<std::size_t>(next[static_cast<std::size_t>(cellOf(point))]++)] = index;
        ++index;
    }
    grid_ = std::move(grid);
}

double XyPoints::selectTest(const QPointF& pos, bool onlySelectable, QVariant* details) const {
    if ((onlySelectable && mSelectable == QCP::stNone) || mDataContainer->isEmpty() || !mKeyAxis || !mValueAxis) return -1;
    if (!mKeyAxis->axisRect()->rect().contains(pos.toPoint())) return -1;
    const auto [index, nearest] = NearestByGrid(pos);
    if (index < 0) return -1;
    if (details) details->setValue(QCPDataSelection(QCPDataRange(index, index + 1)));
    return std::sqrt(nearest);
}

std::pair<int, double> XyPoints::NearestByScan(const QPointF& pos) const {
    const LinearMap x = MapOf(*mKeyAxis);
    const LinearMap y = MapOf(*mValueAxis);
    double nearest = std::numeric_limits<double>::infinity();
    int index = -1;
    int i = 0;
    for (const QCPCurveData& point : *mDataContainer) {
        const double dx = x(point.key) - pos.x();
        const double dy = y(point.value) - pos.y();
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
    const double inf = std::numeric_limits<double>::infinity();
    const double cellPixels = std::min(grid.columns > 1 ? std::abs(grid.cellWidth * x.scale) : inf,
                                       grid.rows > 1 ? std::abs(grid.cellHeight * y.scale) : inf);
    double nearest = inf;
    int index = -1;
    const auto lookAt = [&](int c, int r) {
        if (c < 0 || c >= grid.columns || r < 0 || r >= grid.rows) return;
        const auto cell = static_cast<std::size_t>(r * grid.columns + c);
        const QCPCurveData* data = &*mDataContainer->constBegin();
        for (int p = grid.cellStart[cell]; p < grid.cellStart[cell + 1]; ++p) {
            const int i = grid.points[static_cast<std::size_t>(p)];
            const double dx = x(data[i].key) - pos.x();
            const double dy = y(data[i].value) - pos.y();
            const double distance = dx * dx + dy * dy;
            // As a scan in data order: the first of equally near points.
            if (distance < nearest || (distance == nearest && i < index)) {
                nearest = distance;
                index = i;
            }
        }
    };
    const int rings = std::max(grid.columns, grid.rows);
    for (int ring = 0; ring <= rings; ++ring) {
        const double reach = (ring - 3) * cellPixels;
        if (index >= 0 && reach > 0.0 && reach * reach > nearest) break;
        for (int c = column - ring; c <= column + ring; ++c) {
            lookAt(c, row - ring);
            if (ring > 0) lookAt(c, row + ring);
        }
        for (int r = row - ring + 1; r <= row + ring - 1; ++r) {
            lookAt(column - ring, r);
            lookAt(column + ring, r);
        }
    }
    return {index, nearest};
}

} // namespace zelvora
