// The status line Text4: one message at a time, each written once and
// plainly. A message too long for the line has its paths shortened in the
// middle, so that the file name and what happened stay in view; the tool tip
// always holds the whole message.
#pragma once

#include <QString>
#include <QStringList>
#include <string_view>

class QFontMetrics;
class QLineEdit;

namespace zelvora {

class StatusLine {
public:
    explicit StatusLine(QLineEdit* Text4) : Text4_(Text4) {}

    // `paths` are the parts of `text` that may be shortened, longest first.
    void Show(const QString& text, const QStringList& paths = {});
    void Clear() { Show(QString()); }
    // The whole message shown now, as given to Show (the line may show it shortened).
    const QString& Text() const { return text_; }

private:
    QLineEdit* Text4_;
    QString text_;
};

// A cause from the C library ("Permission denied") as the tail of a
// sentence: in the locale's encoding, its first letter in lower case.
QString ReasonText(std::string_view reason);

// `path` in `width` pixels if it can be: the middle of its folder gives
// way to an ellipsis, the file name stays whole.
QString ElidedPath(const QString& path, const QFontMetrics& metrics, int width);

// `text` as it fits in `room` pixels: unchanged when it fits; otherwise its
// paths shortened in the middle, longest first, and as a last resort the
// whole text shortened in the middle.
QString ElidedStatusText(const QString& text, const QStringList& paths, const QFontMetrics& metrics, int room);

} // namespace zelvora
