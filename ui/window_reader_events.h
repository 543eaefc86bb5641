// What the window does with the readers' notifications, on its own thread
// (a load's thread hands them on, see LoadRelay): the busy pointer, the two
// logs, the progress number for the record counter, the bytes read for the
// progress bar, and the end of every file for the record view. Unreadable inputs,
// files without telemetry and dropped frames are kept for the status line at
// the end of the load.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>

#include "core/reader_events.h"

namespace zelvora {

class LogTab;

class WindowReaderEvents : public ReaderEvents {
public:
    // `progress` shows the progress number; `fileDone` runs at the end of
    // every file, when the window may read the tables the load wrote.
    WindowReaderEvents(LogTab& log, std::function<void(std::int64_t)> progress, std::function<void()> fileDone);
    ~WindowReaderEvents() override;

    void BusyBegins() override;
    void BusyEnds() override;
    void HexDumpLine(std::string_view line) override;
    void SummaryLine(std::string_view line) override;
    void Progress(std::int64_t value) override;
    void FileDone() override;
    void BytesRead(std::int64_t count) override;
    void InputUnreadable(std::string_view path, std::string_view reason) override;
    void InputShrank(std::string_view path, std::int64_t sizeWhenOpened, std::int64_t bytesRead) override;
    void FramesDropped(std::int64_t stmDropped, std::int64_t avrDropped) override;
    // A file without a frame of this satellite is named in the load's report.
    void FramesCounted(std::int64_t framesSeen, std::int64_t framesWithTelemetry) override;

    // Where the bytes read go (the status line's progress bar).
    void SetBytesReadSink(std::function<void(std::int64_t)> sink) { bytesRead_ = std::move(sink); }

    // Starts a new load's report.
    void BeginLoad();
    // The file the readers' next notifications are about (file-system bytes).
    void BeginFile(const std::string& path);
    // The mission archive is read next: a range without frames is no fault of a file.
    void BeginArchive(const std::string& path);
    // What the status line says after the load: unreadable inputs, files
    // that shrank while read, files without telemetry and dropped frames; empty when there is nothing to tell.
    // A full table names the limit in force, `recordLimit`, the file in
    // which a table first filled, and the frames dropped by the whole load.
    QString LoadReport(int recordLimit) const;
    // The paths named in the report, which the status line may shorten.
    QStringList ReportPaths() const { return reportPaths_; }

private:
    LogTab& log_;
    std::function<void(std::int64_t)> progress_;
    std::function<void()> fileDone_;
    std::function<void(std::int64_t)> bytesRead_;
    bool busy_ = false;
    QString currentPath_;
    bool currentUnreadable_ = false;
    bool currentIsArchive_ = false;
    QStringList unreadable_;     // "Could not read <path>: <reason>"
    QStringList noTelemetry_;    // "<path> held no telemetry: ..."
    QStringList shrank_;         // "<path> shrank while it was read ..."
    QStringList reportPaths_;
    QString firstFullPath_;      // the file in which a table first filled
    std::int64_t stmDropped_ = 0;
    std::int64_t avrDropped_ = 0;
};

} // namespace zelvora
