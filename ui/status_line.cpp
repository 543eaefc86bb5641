/*
 * Fits status messages into the Text4 line edit and decides which message may take the line. Show
 * sorts messages by kind: routine ones are parked while the single-shot hold timer runs, answers
 * stop the hold, and refusals and errors restart it. Put is the only writer of the line, and it
 * keeps the full text and paths so that Refit can elide them again for a new width.
 */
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
    // The file name stays whole; its folder gives up its middle, down to an
    // ellipsis and the slash that says a folder was there.
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return path;
    const QString name = path.mid(slash + 1);
    const QString leastFolder = QString(QChar(0x2026)) + '/';
    // Example: a width of 300 with a 120-pixel name leaves 180 for the folder; if "…/" alone needs
    // that much, only "…/" and the name remain, even when that exceeds the width.
    const int folderRoom = width - metrics.horizontalAdvance(name);
    if (folderRoom <= metrics.horizontalAdvance(leastFolder)) return leastFolder + name;
    QString folder = metrics.elidedText(path.left(slash + 1), Qt::ElideMiddle, folderRoom);
    // elidedText can cut off the trailing slash, so the whole folder is then replaced by "…/" and
    // the name still reads as lying in a folder.
    if (!folder.endsWith('/')) folder = leastFolder;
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
        // Each path is aimed at its own width minus the overflow: text 380 pixels wide in a room
        // of 300 asks a 200-pixel path to fit in 120.
        const int excess = metrics.horizontalAdvance(shown) - room;
        shown.replace(at, path.size(), ElidedPath(path, metrics, metrics.horizontalAdvance(path) - excess));
        if (fits(shown)) return shown;
    }
    // The beginning says what happened; the tool tip has the rest.
    return metrics.elidedText(shown, Qt::ElideRight, room);
}

StatusLine::StatusLine(QLineEdit* Text4, std::chrono::milliseconds holdTime) : Text4_(Text4) {
    hold_.setSingleShot(true);
    hold_.setInterval(holdTime);
    QObject::connect(&hold_, &QTimer::timeout, &hold_, [this] { HoldEnds(); });
}

void StatusLine::Show(const QString& text, const QStringList& paths, StatusKind kind) {
    switch (kind) {
    case StatusKind::Routine:
        if (Holding()) {
            waiting_ = true;
            // Only the latest routine message is kept, and any earlier waiting one is replaced.
            waitingText_ = text;
            waitingPaths_ = paths;
            return;
        }
        break;
    case StatusKind::Answer:
        hold_.stop();
        waiting_ = false;
        break;
    case StatusKind::Refusal:
    case StatusKind::Error:
        // A routine message that waited behind an earlier hold waits on.
        hold_.start();
        break;
    }
    Put(text, paths);
}

void StatusLine::UserActs() {
    if (Holding()) {
        hold_.stop();
        HoldEnds();
    }
}

void StatusLine::HoldEnds() {
    if (!waiting_) return;
    waiting_ = false;
    Put(waitingText_, waitingPaths_);
}

void StatusLine::Refit() { Put(text_, paths_); }

void StatusLine::Put(const QString& text, const QStringList& paths) {
    text_ = text;
    paths_ = paths;
    const QFont font = Text4_->font();
    Text4_->setText(ElidedStatusText(text, paths, QFontMetrics(font), TextRoom(Text4_, font)));
    // Moves the cursor to the start so the line shows the beginning of a long text rather than its
    // end.
    Text4_->setCursorPosition(0);
    Text4_->setToolTip(text);
}

} // namespace zelvora
