#include "xy_points.h"

#include <QImage>
#include <QPaintDevice>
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

void XyPoints::draw(QCPPainter* painter) {
    if (mDataContainer->isEmpty() || !mKeyAxis || !mValueAxis) return;
    const QRect area = clipRect();
    if (area.isEmpty()) return;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const int width = static_cast<int>(std::ceil(area.width() * ratio));
    const int height = static_cast<int>(std::ceil(area.height() * ratio));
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
    painter->drawImage(area.topLeft(), image);
}

double XyPoints::selectTest(const QPointF& pos, bool onlySelectable, QVariant* details) const {
    if ((onlySelectable && mSelectable == QCP::stNone) || mDataContainer->isEmpty() || !mKeyAxis || !mValueAxis) return -1;
    if (!mKeyAxis->axisRect()->rect().contains(pos.toPoint())) return -1;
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
    if (index < 0) return -1;
    if (details) details->setValue(QCPDataSelection(QCPDataRange(index, index + 1)));
    return std::sqrt(nearest);
}

} // namespace zelvora
