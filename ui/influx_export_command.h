// "Export to InfluxDB..." in the TLM File menu: the points of the records on
// show, one per record or, from an archive, one per reception with its
// station, as zelvora-decode --influx writes them to a file or --influx-url
// sends them to a server. The job runs off the window's thread behind a modal
// progress dialog with Cancel; the status line tells the outcome.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "influx_export_dialog.h"

class QProgressDialog;
class QWidget;

namespace zelvora {

class InfluxExportJob;
class LoadSession;
class LoadSources;
class StatusLine;
class TelemetryState;
class UserMessages;
class WindowArchive;

inline constexpr const char* kExportInfluxTitle = "Export to InfluxDB";
inline constexpr const char* kInfluxExportRunning = "An export to InfluxDB is running.";

// The dialog, behind an interface so that tests can answer it.
class InfluxExportQuestion {
public:
    virtual ~InfluxExportQuestion() = default;
    // nullopt when cancelled.
    virtual std::optional<InfluxExportRequest> Ask(QWidget* parent, const QString& lastUrl, InfluxPoints points) = 0;
};

class QtInfluxExportQuestion : public InfluxExportQuestion {
public:
    std::optional<InfluxExportRequest> Ask(QWidget* parent, const QString& lastUrl, InfluxPoints points) override;
};

struct InfluxExportParts {
    QWidget* window = nullptr;
    const TelemetryState* state = nullptr;
    const LoadSession* session = nullptr;
    const WindowArchive* archive = nullptr;
    const LoadSources* sources = nullptr; // where the records of file loads and live sessions came from
    StatusLine* status = nullptr;
    UserMessages* messages = nullptr; // the save dialog
    InfluxExportQuestion* question = nullptr;
    std::function<QString()> lastFolder; // where the save dialog starts when nothing was read
    // Why the tables may change now (a load, a live session, a fetch), so
    // that no export can start; empty when they stay as they are.
    std::function<QString()> tablesChanging;
};

class InfluxExportCommand : public QObject {
    Q_OBJECT
public:
    explicit InfluxExportCommand(InfluxExportParts parts);
    // The job cancels and waits for its thread.
    ~InfluxExportCommand() override;

    void ExportInflux_Click();
    bool IsRunning() const;

signals:
    // The export has ended and the status line tells how.
    void exportEnded(bool ok);

private:
    void Progress(qint64 records, qint64 totalRecords, qint64 points);
    void Finished(bool ok, const QString& message);

    InfluxExportParts parts_;
    std::unique_ptr<InfluxExportJob> job_;
    QPointer<QProgressDialog> progress_;
    QString where_;   // the file or the server, for the progress dialog
    QString lastUrl_; // offered again in this run
};

} // namespace zelvora
