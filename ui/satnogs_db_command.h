// "Fetch from SatNOGS DB..." in the File menu, while a mission archive is
// open: asks for the satellite, the range and the key, fetches into the
// archive off the window's thread with a progress dialog and Cancel, and
// shows the archive anew as pages commit, so the new records appear while
// the fetch goes on.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "net/satnogs_db_fetch.h"
#include "satnogs_db_dialog.h"
#include "status_line.h"

class QAction;
class QProgressDialog;
class QWidget;

namespace zelvora {

class LoadCommands;
class SatnogsDbFetchJob;
class StatusLine;
class WindowArchive;

inline constexpr const char* kFetchNeedsArchive = "Open a mission archive first: a fetch keeps its frames there.";
inline constexpr const char* kFetchRunning = "A fetch from the SatNOGS DB is running.";

// The dialog, behind an interface so that tests can answer it.
class SatnogsDbQuestion {
public:
    virtual ~SatnogsDbQuestion() = default;
    // nullopt when cancelled.
    virtual std::optional<SatnogsDbRequest> Ask(QWidget* parent, std::optional<std::int64_t> lastNorad,
                                                const QString& keyPath) = 0;
};

class QtSatnogsDbQuestion : public SatnogsDbQuestion {
public:
    std::optional<SatnogsDbRequest> Ask(QWidget* parent, std::optional<std::int64_t> lastNorad,
                                        const QString& keyPath) override;
};

struct SatnogsDbParts {
    QWidget* window = nullptr;
    QAction* action = nullptr;
    WindowArchive* archive = nullptr;
    LoadCommands* loads = nullptr;
    StatusLine* status = nullptr;
    SatnogsDbQuestion* question = nullptr;
    std::string confPath;                 // NORAD_ID is kept there
    std::optional<std::int64_t> lastNorad; // conf.ini's NORAD_ID
    QString keyPath;                      // the key file
    std::string baseUrl;                  // the SatNOGS DB's; another for tests
    std::shared_ptr<net::FetchWaits> waits; // real time when empty; shortened by tests
};

class SatnogsDbCommand : public QObject {
    Q_OBJECT
public:
    explicit SatnogsDbCommand(SatnogsDbParts parts);
    ~SatnogsDbCommand() override;

    void Fetch_Click();
    bool IsRunning() const;
    // The archive opened or closed: the command is offered only with one open.
    void ArchiveChanged();
    // A load has ended: a showing held back for it follows.
    void LoadEnded();

signals:
    // The fetch has ended and the archive is shown with what it brought.
    void fetchEnded(bool ok);

private:
    void PageCommitted(int pages, qint64 added, qint64 alreadyKept);
    void Finished(bool ok, const QString& message);
    // Shows the archive anew unless a load runs (then once it has ended).
    void ShowArchive();

    SatnogsDbParts parts_;
    std::unique_ptr<SatnogsDbFetchJob> job_;
    QPointer<QProgressDialog> progress_;
    bool showPending_ = false;
    std::optional<std::pair<QString, StatusKind>> finalMessage_;
};

} // namespace zelvora
