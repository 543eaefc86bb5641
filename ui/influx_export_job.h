// "Export to InfluxDB...": the points made and written off the window's
// thread, to a file (safely, as the CSV export) or to a server (5,000 lines
// a request, retried where the server asks), with progress and Cancel.
//
// The job reads the window's tables while it runs: the window keeps them
// as they are until the job has finished (its progress dialog is modal, and
// nothing that writes the tables may start meanwhile). Everything else it
// uses is its own copy; an archive it reads through a connection of its own.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "archive/mission_archive.h"
#include "core/telemetry_state.h"
#include "export/influx_lines.h"
#include "job_thread.h"
#include "net/influx_writer.h"

namespace zelvora {

struct InfluxExportSource {
    const TelemetryState* state = nullptr;
    LoadSources sources;     // the file loads' commands, when the records are not the archive's
    std::string archivePath; // the archive the records came from; empty when they came from file loads
    archive::RecordFrames frames;
    MillisRange range;       // a reception outside it is left out
};

class InfluxExportJob : public QObject {
    Q_OBJECT
public:
    explicit InfluxExportJob(QObject* parent = nullptr);
    // Cancels and waits for the thread: a file being written is left as it was.
    ~InfluxExportJob() override;

    // Writes the points to the file at path, or sends them to target. False
    // when a job is running already.
    bool startFile(InfluxExportSource source, const std::string& path);
    bool startServer(InfluxExportSource source, net::InfluxTarget target);
    bool isRunning() const;
    // Ends the job at its next record or request: a file is not written, the
    // points a server has taken stay there.
    void cancel();

signals:
    // Now and then: records gone through of all in range, points written (to
    // a server: taken by it).
    void progress(qint64 records, qint64 totalRecords, qint64 points);
    // The server has not taken a batch yet: the job waits to try again.
    void notice(const QString& text);
    // Once, at the end: ok when every point was written; message says how
    // many and what was left out, or why not.
    void finished(bool ok, const QString& message);

private:
    bool Start(InfluxExportSource source, std::optional<std::string> path, std::optional<net::InfluxTarget> target);

    std::atomic<bool> cancel_{false};
    JobThread thread_;
};

// What the points left out, each reason with its count: "; left out: 2
// records without a reception time, 1 NaN or infinite value"; empty when
// nothing was.
QString InfluxLeftOutText(const InfluxCounts& counts, bool perReception);

} // namespace zelvora
