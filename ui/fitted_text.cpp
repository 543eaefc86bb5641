#include "fitted_text.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <algorithm>

#include "window_fonts.h"

namespace zelvora {
namespace {

// QLineEdit keeps this many pixels free on each side of its text.
constexpr int kLineEditInnerMargin = 2;
constexpr double kPointStep = 0.25;
constexpr int kSmallestStretch = 40; // percent; narrower digits run together

bool Fits(const QLineEdit* box, const QFont& font, const QString& text) {
    return QFontMetrics(font).horizontalAdvance(text) <= TextRoom(box, font);
}

} // namespace

int TextRoom(const QLineEdit* box, const QFont& font) {
    const int frame = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) : 0;
    const QMargins margins = box->textMargins();
    const QFontMetrics metrics(font);
    const int bearings = std::max(0, -metrics.minLeftBearing()) + std::max(0, -metrics.minRightBearing());
    // The line edit scrolls as soon as the text and one pixel for the cursor exceed its line.
    return box->width() - 2 * frame - margins.left() - margins.right() - 2 * kLineEditInnerMargin - 1 - bearings;
}

QFont FittedFont(const QFont& base, const QString& text, const QLineEdit* box) {
    if (text.isEmpty() || Fits(box, base, text)) return base;
    QFont font = NarrowFont(base.pointSizeF());
    font.setBold(base.bold());
    for (double size = base.pointSizeF(); size >= kSmallestFittedPointSize; size -= kPointStep) {
        font.setPointSizeF(size);
        if (Fits(box, font, text)) return font;
    }
    font.setPointSizeF(kSmallestFittedPointSize);
    for (int stretch = 95; stretch > kSmallestStretch; stretch -= 5) {
        font.setStretch(stretch);
        if (Fits(box, font, text)) return font;
    }
    font.setStretch(kSmallestStretch);
    return font;
}

void SetFittedText(QLineEdit* box, const QFont& base, const QString& text) {
    // The progress of a load comes here once a line: no font change unless needed.
    const QFont font = FittedFont(base, text, box);
    if (box->font() != font) box->setFont(font);
    box->setText(text);
    box->setCursorPosition(0);
}

} // namespace zelvora
