/*
 * Turns the readers' notifications into effects in the window and builds a report for each load.
 * Log lines go to the LogTab, which is flushed when a file or a busy spell ends. Progress, file
 * ends and bytes read go to callbacks, and each of these may be empty. BeginLoad clears the
 * report, and BeginFile or BeginArchive names the file that the next notifications concern. Once
 * the load is over, LoadReport joins the unreadable, shrunk, no-telemetry and dropped-frame
 * entries into one status line.
 */
#include "window_reader_events.h"

#include <QCoreApplication>
#include <QFile>
#include <QCursor>
#include <QGuiApplication>

#include "core/telemetry_state.h"
#include "log_tab.h"
#include "qt_text.h"
#include "status_line.h"

namespace zelvora {

WindowReaderEvents::WindowReaderEvents(LogTab& log, std::function<void(std::int64_t)> progress,
                                       std::function<void()> fileDone)
    : log_(log), progress_(std::move(progress)), fileDone_(std::move(fileDone)) {}

WindowReaderEvents::~WindowReaderEvents() {
    // Qt stacks override cursors, so a busy spell still open at destruction must pop its cursor,
    // or the busy pointer would stay on screen.
    if (busy_) QGuiApplication::restoreOverrideCursor();
}

void WindowReaderEvents::BusyBegins() {
    // A second BusyBegins without a BusyEnds pushes nothing, so one restore always balances the
    // one push.
    if (busy_) return;
    busy_ = true;
    // The window still answers while a load runs: busy, not waiting.
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
}

void WindowReaderEvents::BusyEnds() {
    // The log is flushed before the guard, so it is flushed even when no busy spell was open.
    log_.Flush();
    if (!busy_) return;
    busy_ = false;
    QGuiApplication::restoreOverrideCursor();
}

void WindowReaderEvents::HexDumpLine(std::string_view line) { log_.AppendHexDumpLine(line); }

void WindowReaderEvents::SummaryLine(std::string_view line) { log_.AppendSummaryLine(line); }

void WindowReaderEvents::Progress(std::int64_t value) {
    // An empty callback is skipped; the same holds for fileDone_ and bytesRead_.
    if (progress_) progress_(value);
}

void WindowReaderEvents::FileDone() {
    log_.Flush();
    if (fileDone_) fileDone_();
}

void WindowReaderEvents::BytesRead(std::int64_t count) {
    if (bytesRead_) bytesRead_(count);
}

void WindowReaderEvents::InputUnreadable(std::string_view path, std::string_view reason) {
    const QString name = PathText(path);
    const QString why = ReasonText(reason);
    // An empty reason gives just "Could not read <path>".
    unreadable_ << (why.isEmpty() ? "Could not read " + name : "Could not read " + name + ": " + why);
    reportPaths_ << name;
    // Marks the current file so that FramesCounted does not name it a second time as holding no
    // telemetry.
    currentUnreadable_ = true;
}

void WindowReaderEvents::InputShrank(std::string_view path, std::int64_t sizeWhenOpened, std::int64_t bytesRead) {
    const QString name = PathText(path);
    shrank_ << QString("%1 shrank while it was read (truncated or rotated?): %2 of its %3 bytes were read")
                   .arg(name)
                   .arg(bytesRead)
                   .arg(sizeWhenOpened);
    reportPaths_ << name;
}

void WindowReaderEvents::FramesCounted(std::int64_t framesSeen, std::int64_t framesWithTelemetry) {
    // An unreadable file has been named already; it held nothing to count.
    if (framesWithTelemetry > 0 || currentUnreadable_ || currentIsArchive_) return;
    // With framesSeen 0 the line reads "no frames". With 1 it takes the singular. With 5 it reads
    // "5 frames, none from this satellite".
    const QString what = framesSeen == 0 ? QString("no frames")
                         : framesSeen == 1 ? QString("1 frame, none from this satellite")
                                           : QString("%1 frames, none from this satellite").arg(framesSeen);
    noTelemetry_ << currentPath_ + " held no telemetry: " + what;
    reportPaths_ << currentPath_;
}

void WindowReaderEvents::FramesDropped(std::int64_t stmDropped, std::int64_t avrDropped) {
    // Only the first file in which frames were dropped is named and listed among the report paths.
    // Later drops only add to the totals.
    if (firstFullPath_.isEmpty()) {
        firstFullPath_ = currentPath_;
        reportPaths_ << currentPath_;
    }
    stmDropped_ += stmDropped;
    avrDropped_ += avrDropped;
}

void WindowReaderEvents::BeginFile(const std::string& path) {
    currentPath_ = PathText(path);
    // The previous file's flags are cleared so they cannot suppress this file's no-telemetry
    // entry.
    currentUnreadable_ = false;
    currentIsArchive_ = false;
}

void WindowReaderEvents::BeginArchive(const std::string& path) {
    BeginFile(path);
    // Set after BeginFile, which clears it. While this flag is set, FramesCounted adds no entry.
    currentIsArchive_ = true;
}

void WindowReaderEvents::BeginLoad() {
    currentPath_.clear();
    currentUnreadable_ = false;
    currentIsArchive_ = false;
    unreadable_.clear();
    noTelemetry_.clear();
    shrank_.clear();
    reportPaths_.clear();
    firstFullPath_.clear();
    stmDropped_ = 0;
    avrDropped_ = 0;
}

QString WindowReaderEvents::LoadReport(int recordLimit) const {
    QStringList parts;
    // Entries appear in this order: unreadable files, shrunk files, files without telemetry, and
    // last the single dropped-frames entry.
    parts << unreadable_ << shrank_ << noTelemetry_;
    // The drop totals cover the whole load, summed over every file since BeginLoad.
    if (stmDropped_ > 0 || avrDropped_ > 0) {
        parts << QString("a table was full (MAX_RECORDS %1) from %2 on: %3 STM32 and %4 AVR frames were dropped")
                     .arg(recordLimit)
                     .arg(firstFullPath_)
                     .arg(stmDropped_)
                     .arg(avrDropped_);
    }
    // With nothing to report, the join of an empty list is an empty string.
    return parts.join("; ");
}

} // namespace zelvora
