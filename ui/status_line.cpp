#include "status_line.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <algorithm>

#include "fitted_text.h"

namespace zelvora {

QString ReasonText(std::string_view reason) {
    QString text = QString::fromLocal8Bit(reason.data(), static_cast<qsizetype>(reason.size()));
    // "I/O error" and the like keep their capitals; a plain word is lowered.
    if (text.size() > 1 && text.at(0).isUpper() && text.at(1).isLower()) text[0] = text.at(0).toLower();
    return text;
}

QString ElidedPath(const QString& path, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(path) <= width) return path;
    // The file name stays whole; its folder gives up its middle.
    const qsizetype slash = path.lastIndexOf('/');
    const QString name = path.mid(slash + 1);
    QString folder = metrics.elidedText(path.left(slash + 1), Qt::ElideMiddle, width - metrics.horizontalAdvance(name));
    if (folder.isEmpty()) folder = QString(QChar(0x2026)) + '/';
    return folder + name;
}

QString ElidedStatusText(const QString& text, const QStringList& paths, const QFontMetrics& metrics, int room) {
    const auto fits = [&](const QString& candidate) { return metrics.horizontalAdvance(candidate) <= room; };
    if (fits(text)) return text;
    QStringList longestFirst = paths;
    std::stable_sort(longestFirst.begin(), longestFirst.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QString shown = text;
    for (const QString& path : longestFirst) {
        const qsizetype at = shown.indexOf(path);
        if (path.isEmpty() || at < 0) continue;
        const int excess = metrics.horizontalAdvance(shown) - room;
        shown.replace(at, path.size(), ElidedPath(path, metrics, metrics.horizontalAdvance(path) - excess));
        if (fits(shown)) return shown;
    }
    return metrics.elidedText(shown, Qt::ElideMiddle, room);
}

void StatusLine::Show(const QString& text, const QStringList& paths) {
    text_ = text;
    const QFont font = Text4_->font();
    Text4_->setText(ElidedStatusText(text, paths, QFontMetrics(font), TextRoom(Text4_, font)));
    Text4_->setCursorPosition(0);
    Text4_->setToolTip(text);
}

} // namespace zelvora
