// "Connect KISS TCP..." in the File menu, "Disconnect" in its place while a
// live session runs. Connecting starts a live session as "Open Kissfile"
// starts a load (the grid, the value boxes and both tables reset); each slice
// of bytes that arrives is decoded at once and the window shows it (a flood
// in batches, kShowGapMs apart): the
// record view follows the newest record unless the user has scrolled away
// from it, the chart of the selected field is drawn again, the hex-dump lines
// go to the log tab and the status line tells the connection's state. A lost
// connection is tried again on the live session's schedule until the user
// disconnects. A first attempt that fails leaves the window as it was.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "connect_dialog.h"
#include "core/reader_events.h"
#include "core/telemetry_state.h"
#include "live/reconnect_schedule.h"
#include "live/wall_clock.h"
#include "live_connection.h"

namespace zelvora {

class LiveSession;
class LogTab;
class RecordPresenter;
class StatusLine;

inline constexpr const char* kConnectCaption = "&Connect KISS TCP...";
inline constexpr const char* kDisconnectCaption = "Dis&connect";
inline constexpr const char* kConnectTitle = "Connect KISS TCP";
inline constexpr const char* kLiveRefusal = "A live session is running: disconnect before opening files.";
inline constexpr const char* kLoadRunningLiveRefusal = "A load is still running: the connection was not started.";

// What a live session asks of the window around it.
class LiveWindow {
public:
    virtual ~LiveWindow() = default;
    // The "Connect KISS TCP" dialog, offering `last`; nullopt when cancelled.
    virtual std::optional<KissTcpTarget> AskServer(const KissTcpTarget& last) = 0;
    // A message box titled kConnectTitle.
    virtual void ShowConnectError(const QString& text) = 0;
    // True while a load runs: no session starts then.
    virtual bool IsLoading() const = 0;
    // True for a file read as input in this run: the KISS log never replaces one.
    virtual bool IsInputFile(const std::string& path) const = 0;
    // The first connection: the grid reset and the empty value boxes of "Open Kissfile".
    virtual void SessionStarts() = 0;
    // Names the session's records for the exports (LoadSession::NameRecordsAfter).
    virtual void NameRecordsAfter(const std::string& path) = 0;
    // Kept for the next time the dialog opens (KISS_TCP_HOST, KISS_TCP_PORT).
    virtual void RememberServer(const KissTcpTarget& target) = 0;
    // Where exports go when nothing is logged.
    virtual QString LastOpenedFolder() const = 0;
};

class LiveCommand : public QObject {
    Q_OBJECT
public:
    enum class Phase { Idle, Connecting, Connected, Waiting };

    // The session writes `state`; the hex-dump lines go to `log`, the records
    // to `presenter`, the connection's state to `status`. The dialog offers
    // `last` first; `clock` stamps frames of a source that sends none.
    LiveCommand(TelemetryState& state, LogTab& log, RecordPresenter& presenter, StatusLine& status, LiveWindow& window,
                KissTcpTarget last, MillisClock clock, QObject* parent = nullptr);
    ~LiveCommand() override;

    // The menu item: asks for the server and connects, or disconnects.
    void Command_Click();
    // Connects to `target` without asking (the dialog's answer).
    void Connect(const KissTcpTarget& target);
    // Ends the session: closes the connection and the KISS log. Nothing
    // happens when idle.
    void Disconnect();
    // Every telemetry-sized frame the session decodes also goes to `sink`
    // (the mission archive, while one is open); none when empty.
    void SetFrameSink(std::function<void(const DecodedFrame&)> sink);
    // Starts the attempt that the schedule holds back at once (tests).
    void RetryNow();

    Phase CurrentPhase() const { return phase_; }
    bool IsActive() const { return phase_ != Phase::Idle; }
    // The server as "host:port".
    QString Address() const;
    const LiveConnection& Connection() const { return *connection_; }
    // Telemetry-sized frames of the session so far.
    std::int64_t Frames() const;
    // The delay the schedule gave for the attempt held back now, in ms.
    qint64 RetryDelayMs() const { return retryDelayMs_; }
    // True while decoded frames wait to be shown (see kShowGapMs).
    bool ShowPending() const { return showTimer_.isActive(); }

    // The window is shown again at most this often while bytes keep coming:
    // a flood's slices are shown together, a lone frame at once.
    static constexpr int kShowGapMs = 50;

signals:
    // The File menu's item follows it: kConnectCaption when idle, else kDisconnectCaption.
    void phaseChanged(zelvora::LiveCommand::Phase phase);
    // After the window has shown a slice of arrived bytes.
    void arrivalsShown();

private:
    class Events;

    void SetPhase(Phase phase);
    void Connected();
    void AttemptFailed(QAbstractSocket::SocketError error, const QString& reason);
    void ConnectionLost(const QString& reason);
    void WaitToRetry(const QString& why);
    void StartSession();
    // Opens the KISS log the dialog asked for; false when none is written.
    bool StartLog();
    QString UnloggedSessionName() const;
    void Receive(const char* data, qsizetype size);
    void SliceRead();
    void ShowArrivals();
    void ShowConnected();

    TelemetryState& state_;
    LogTab& log_;
    RecordPresenter& presenter_;
    StatusLine& status_;
    LiveWindow& window_;
    MillisClock clock_;
    std::unique_ptr<Events> events_;
    LiveConnection* connection_;
    QTimer retryTimer_;
    QTimer showTimer_;
    QElapsedTimer lastShown_;
    ReconnectSchedule schedule_;
    std::unique_ptr<LiveSession> session_;
    KissTcpTarget target_;
    ExistingFile logExisting_ = ExistingFile::Refuse; // what this command does with an existing log
    Phase phase_ = Phase::Idle;
    qint64 retryDelayMs_ = 0;
    QString statusBefore_; // the status line's whole text before a first attempt
    int shownStm_ = 0;
    int shownAvr_ = 0;
};

// The message for a first attempt that failed.
QString ConnectFailureText(const KissTcpTarget& target, QAbstractSocket::SocketError error, const QString& reason);

} // namespace zelvora
