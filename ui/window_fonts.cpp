/*
 * Builds the window's three faces through one helper: each gives a list of families in order of
 * preference plus a style hint, so Qt can take a face of the same kind when none of the listed
 * families is installed.
 */
#include "window_fonts.h"

#include <QStringList>

namespace zelvora {
namespace {

QFont MakeFont(const QStringList& families, QFont::StyleHint hint, double pointSize, bool bold) {
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

} // namespace

QFont SansFont(double pointSize, bool bold) {
    return MakeFont({"Liberation Sans", "Arial", "DejaVu Sans"}, QFont::SansSerif, pointSize, bold);
}

// The narrow face is never bold; only its size can be chosen.
QFont NarrowFont(double pointSize) {
    return MakeFont({"Liberation Sans Narrow", "Arial Narrow", "DejaVu Sans Condensed"},
                    QFont::SansSerif, pointSize, false);
}

QFont MonoFont(double pointSize) {
    return MakeFont({"DejaVu Sans Mono", "Liberation Mono", "Consolas"}, QFont::Monospace, pointSize, false);
}

} // namespace zelvora
