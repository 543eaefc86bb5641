// Texts that must be read whole in a small box: the value boxes of the grid
// and the record counter. A line edit scrolls a text wider than itself so
// that its end shows, which hides leading digits and the minus sign; here
// such a text is drawn in the narrow face, then smaller, then condensed,
// until it fits, and it always starts at its first character.
#pragma once

#include <QFont>
#include <QString>

class QLineEdit;

namespace zelvora {

// The smallest point size a fitted text is drawn at; below it the face is
// condensed instead, which keeps the digits tall enough to read.
inline constexpr double kSmallestFittedPointSize = 6.0;

// Pixels that a text drawn in `font` may take in `box` without the box
// scrolling it: the box's width less its frame, its text margins, the line
// edit's inner margins and the font's overhanging bearings.
int TextRoom(const QLineEdit* box, const QFont& font);

// `base` when `text` fits in `room` pixels; otherwise the first of: the
// narrow face at the same size, the narrow face at smaller sizes down to
// kSmallestFittedPointSize, that face condensed.
QFont FittedFont(const QFont& base, const QString& text, const QLineEdit* box);

// Puts `text` into `box` in the font it fits in (starting from `base`), with
// the cursor at its start so that the first character shows.
void SetFittedText(QLineEdit* box, const QFont& base, const QString& text);

} // namespace zelvora
