#include "drawn_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

namespace zelvora {
namespace {

// A panel of solar cells as a parallelogram, with its cell grid.
void DrawPanel(QPainter& p, const QPolygonF& outline, int columns, int rows, const QColor& cell,
               const QColor& line) {
    p.setPen(QPen(line, 1.2));
    p.setBrush(cell);
    p.drawPolygon(outline);
    p.setPen(QPen(line, 0.7));
    const QPointF a = outline[0], b = outline[1], d = outline[3];
    for (int c = 1; c < columns; ++c) {
        const qreal t = qreal(c) / columns;
        p.drawLine(a + (b - a) * t, d + (outline[2] - d) * t);
    }
    for (int r = 1; r < rows; ++r) {
        const qreal t = qreal(r) / rows;
        p.drawLine(a + (d - a) * t, b + (outline[2] - b) * t);
    }
}

// The satellite in grey tones in a square of side 100 units; the caller
// scales. The application icon (dist/icons/zelvora.svg) shows it in colour.
void DrawSatellite(QPainter& p) {
    const QColor bodyTop = QColor(205, 205, 205);
    const QColor bodyLeft = QColor(160, 160, 160);
    const QColor bodyRight = QColor(118, 118, 118);
    const QColor cells = QColor(72, 72, 72);
    const QColor cellLines = QColor(150, 150, 150);
    const QColor edge = QColor(48, 48, 48);

    // Whip antennas from the top face.
    p.setPen(QPen(edge, 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(44, 30), QPointF(30, 4));
    p.drawLine(QPointF(56, 30), QPointF(74, 6));
    p.drawLine(QPointF(50, 72), QPointF(50, 97));

    // Solar panels on both sides, fixed by short hinges.
    DrawPanel(p, QPolygonF({{4, 42}, {30, 38}, {30, 62}, {4, 68}}), 3, 3, cells, cellLines);
    DrawPanel(p, QPolygonF({{70, 38}, {96, 42}, {96, 68}, {70, 62}}), 3, 3, cells, cellLines);

    // The cube body seen from above a corner: top face and two side faces.
    p.setPen(QPen(edge, 1.2));
    p.setBrush(bodyTop);
    p.drawPolygon(QPolygonF({{50, 24}, {70, 32}, {50, 40}, {30, 32}}));
    p.setBrush(bodyLeft);
    p.drawPolygon(QPolygonF({{30, 32}, {50, 40}, {50, 72}, {30, 64}}));
    p.setBrush(bodyRight);
    p.drawPolygon(QPolygonF({{50, 40}, {70, 32}, {70, 64}, {50, 72}}));

    // A small cell patch and a lens on the side faces.
    p.setBrush(cells);
    p.setPen(QPen(cellLines, 0.6));
    p.drawPolygon(QPolygonF({{33, 40}, {47, 46}, {47, 60}, {33, 54}}));
    p.setBrush(QColor(30, 30, 30));
    p.setPen(QPen(edge, 0.8));
    p.drawEllipse(QPointF(60, 52), 4, 4.5);
}

} // namespace

QPixmap SatellitePicture() {
    QPixmap picture(208, 221);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // A dark sky fading to grey, as the satellite stands in sunlight.
    QRadialGradient sky(QPointF(104, 100), 160);
    sky.setColorAt(0, QColor(96, 96, 96));
    sky.setColorAt(1, QColor(24, 24, 24));
    p.fillRect(picture.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 200));
    for (const QPointF star : {QPointF(18, 20), QPointF(180, 34), QPointF(160, 190), QPointF(30, 176),
                               QPointF(96, 14), QPointF(190, 120), QPointF(12, 110)}) {
        p.drawEllipse(star, 0.9, 0.9);
    }
    p.translate(4, 14);
    p.scale(2.0, 2.0);
    DrawSatellite(p);
    return picture;
}

} // namespace zelvora
