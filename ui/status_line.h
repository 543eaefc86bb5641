// The status line Text4: one message at a time, each written once and
// plainly. A message too long for the line has its paths shortened in the
// middle, so that the file name and what happened stay in view; what still
// does not fit is cut at the end. The tool tip always holds the whole
// message. A refusal or an error stays on the line until the user acts, or
// for the hold time at least: the routine messages that come meanwhile wait.
#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <string_view>

class QFontMetrics;
class QLineEdit;

namespace zelvora {

// How long a refusal or an error holds the line against routine messages.
inline constexpr std::chrono::milliseconds kStatusHoldTime{5000};

enum class StatusKind {
    Routine, // progress and states of a load or a session: wait while a refusal or an error is held
    Answer,  // the answer to what the user just did: shown at once, ends any hold
    Refusal, // a command refused: shown at once and held
    Error,   // something failed: shown at once and held
};

class StatusLine {
public:
    explicit StatusLine(QLineEdit* Text4, std::chrono::milliseconds holdTime = kStatusHoldTime);

    // `paths` are the parts of `text` that may be shortened, longest first.
    void Show(const QString& text, const QStringList& paths = {}, StatusKind kind = StatusKind::Routine);
    void Clear() { Show(QString()); }
    // The user has started a command: a held message gives way at once to
    // the routine message that waited behind it, if any.
    void UserActs();
    // Fits the message shown to the line's present width again.
    void Refit();
    // The whole message shown now, as given to Show (the line may show it shortened).
    const QString& Text() const { return text_; }
    // True while a refusal or an error holds the line.
    bool Holding() const { return hold_.isActive(); }

private:
    void Put(const QString& text, const QStringList& paths);
    void HoldEnds();

    QLineEdit* Text4_;
    QString text_;
    QStringList paths_;
    QTimer hold_;
    // The last routine message that came during the hold.
    bool waiting_ = false;
    QString waitingText_;
    QStringList waitingPaths_;
};

// A cause from the C library ("Permission denied") as the tail of a
// sentence: in the locale's encoding, its first letter in lower case.
QString ReasonText(std::string_view reason);

// `path` in `width` pixels if it can be: the middle of its folder gives
// way to an ellipsis, the file name stays whole.
QString ElidedPath(const QString& path, const QFontMetrics& metrics, int width);

// `text` as it fits in `room` pixels: unchanged when it fits; otherwise its
// paths shortened in the middle of their folders, longest first, and what
// still does not fit cut at the end. The words and numbers outside the
// paths are never cut in the middle.
QString ElidedStatusText(const QString& text, const QStringList& paths, const QFontMetrics& metrics, int room);

} // namespace zelvora
