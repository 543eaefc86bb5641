// "Open Archive..." and "Close Archive" in the File menu, and what an open
// mission archive changes in the window: its name in the title bar, the range
// bar, loads that add their files to it and show it merged, and live
// sessions kept in it a second at a time and shown merged when they end.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "archive/second_batches.h"
#include "live_command.h"

class QAction;
class QMainWindow;

namespace zelvora {

class ArchiveRangeBar;
class LoadCommands;
class LoadSession;
class StatusLine;
class UserMessages;
class WindowArchive;

inline constexpr const char* kArchiveWhileLive = "A live session is running: disconnect before opening or closing an archive.";
inline constexpr const char* kArchiveWhileLoading = "A load is still running: the archive was not changed.";

struct ArchiveParts {
    QMainWindow* window = nullptr;
    QAction* openAction = nullptr;
    QAction* closeAction = nullptr;
    WindowArchive* archive = nullptr;
    LoadCommands* loads = nullptr;
    LiveCommand* live = nullptr;
    LoadSession* session = nullptr;
    StatusLine* status = nullptr;
    UserMessages* messages = nullptr;
    std::function<QString()> startFolder;
    // The time range the chart shows, in seconds since 1970; nullopt when its
    // horizontal axis is not the time.
    std::function<std::optional<std::pair<double, double>>()> chartTimeRange;
};

class ArchiveCommands : public QObject {
    Q_OBJECT
public:
    explicit ArchiveCommands(ArchiveParts parts);
    ~ArchiveCommands() override;

    // Asks for an archive (a new name creates one) and shows its whole mission.
    void OpenArchive_Click();
    // Opens `path` without asking and shows it unless `show` is false (the
    // caller loads files into it next); false (the status line says why)
    // when it cannot be used.
    bool OpenArchive(const QString& path, bool show = true);
    // Back to plain file sessions; the records on show stay.
    void CloseArchive_Click();
    // A load has ended: the records on show are named after the archive.
    void LoadEnded();

    ArchiveRangeBar& RangeBar() { return *bar_; }

signals:
    // An archive was opened or closed.
    void archiveChanged();

private:
    bool Refused();
    void ShowRange();
    void ShowWholeMission();
    void TakeChartRange();
    void LivePhaseChanged(LiveCommand::Phase phase);
    void UpdateTitle();

    ArchiveParts parts_;
    ArchiveRangeBar* bar_;
    // A live session's frames while an archive is open.
    std::unique_ptr<archive::SecondBatches> liveBatches_;
    QTimer liveCommitTimer_;
};

} // namespace zelvora
