#include "live_command.h"

#include <QDir>
#include <cerrno>
#include <cstring>
#include <span>

#include "live/live_session.h"
#include "live/log_names.h"
#include "log_tab.h"
#include "qt_text.h"
#include "record_presenter.h"
#include "status_line.h"

namespace zelvora {

// What the live session tells the window: hex-dump lines go to the log tab,
// frames and dropped frames are counted for the status line.
class LiveCommand::Events : public ReaderEvents {
public:
    explicit Events(LogTab& log) : log_(log) {}
    void HexDumpLine(std::string_view line) override {
        log_.AppendHexDumpLine(line);
        ++frames;
    }
    void FramesDropped(std::int64_t stm, std::int64_t avr) override {
        stmDropped += stm;
        avrDropped += avr;
    }
    void TelemetryFrameDecoded(const DecodedFrame& frame) override {
        if (frameSink) frameSink(frame);
    }
    void Restart() { frames = stmDropped = avrDropped = 0; }

    std::function<void(const DecodedFrame&)> frameSink;

    std::int64_t frames = 0;
    std::int64_t stmDropped = 0;
    std::int64_t avrDropped = 0;

private:
    LogTab& log_;
};

namespace {

QString FramesText(std::int64_t frames) { return frames == 1 ? QString("1 frame") : QString("%1 frames").arg(frames); }

QString SecondsText(qint64 ms) {
    const qint64 seconds = (ms + 999) / 1000;
    return seconds == 1 ? QString("1 s") : QString("%1 s").arg(seconds);
}

} // namespace

QString ConnectFailureText(const KissTcpTarget& target, QAbstractSocket::SocketError error, const QString& reason) {
    const QString address = QString("%1:%2").arg(target.host).arg(target.port);
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QString("The connection to %1 was refused: no KISS TCP server is listening there.").arg(address);
    case QAbstractSocket::HostNotFoundError:
        return QString("The host \"%1\" was not found: check its name.").arg(target.host);
    default:
        return QString("Could not connect to %1: %2").arg(address, reason);
    }
}

LiveCommand::LiveCommand(TelemetryState& state, LogTab& log, RecordPresenter& presenter, StatusLine& status,
                         LiveWindow& window, KissTcpTarget last, MillisClock clock, QObject* parent)
    : QObject(parent), state_(state), log_(log), presenter_(presenter), status_(status), window_(window),
      clock_(clock ? std::move(clock) : MillisClock(SystemClockMillis)), events_(std::make_unique<Events>(log)),
      connection_(new LiveConnection(this)) {
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, &LiveCommand::RetryNow);
    showTimer_.setSingleShot(true);
    connect(&showTimer_, &QTimer::timeout, this, &LiveCommand::ShowArrivals);
    connection_->SetReceiver([this](const char* data, qsizetype size) { Receive(data, size); });
    connect(connection_, &LiveConnection::connected, this, &LiveCommand::Connected);
    connect(connection_, &LiveConnection::attemptFailed, this, &LiveCommand::AttemptFailed);
    connect(connection_, &LiveConnection::connectionLost, this, &LiveCommand::ConnectionLost);
    connect(connection_, &LiveConnection::sliceRead, this, &LiveCommand::SliceRead);
    target_ = std::move(last);
}

LiveCommand::~LiveCommand() {
    connection_->Close();
    session_.reset();
}

std::int64_t LiveCommand::Frames() const { return events_->frames; }

void LiveCommand::SetFrameSink(std::function<void(const DecodedFrame&)> sink) { events_->frameSink = std::move(sink); }

QString LiveCommand::Address() const { return QString("%1:%2").arg(target_.host).arg(target_.port); }

void LiveCommand::SetPhase(Phase phase) {
    if (phase_ == phase) return;
    phase_ = phase;
    emit phaseChanged(phase);
}

void LiveCommand::Command_Click() {
    if (IsActive()) {
        Disconnect();
        return;
    }
    if (window_.IsLoading()) {
        status_.Show(kLoadRunningLiveRefusal, {}, StatusKind::Refusal);
        return;
    }
    const std::optional<KissTcpTarget> target = window_.AskServer(target_);
    if (!target) return;
    Connect(*target);
}

void LiveCommand::Connect(const KissTcpTarget& target) {
    if (IsActive()) Disconnect();
    if (!target.logPath.isEmpty() && window_.IsInputFile(PathBytes(target.logPath))) {
        window_.ShowConnectError(
            QString("The KISS log would replace %1, which was read as input: choose another file.").arg(target.logPath));
        return;
    }
    target_ = target;
    // The choice for an existing log holds for this command only: the next
    // Connect asks again.
    logExisting_ = target_.logExisting;
    target_.logExisting = ExistingFile::Refuse;
    window_.RememberServer(target_);
    statusBefore_ = status_.Text();
    SetPhase(Phase::Connecting);
    status_.Show(QString("Connecting to %1 ...").arg(Address()), {}, StatusKind::Answer);
    connection_->Open(target_.host, static_cast<quint16>(target_.port));
}

void LiveCommand::Connected() {
    if (!session_) StartSession();
    SetPhase(Phase::Connected);
    ShowConnected();
}

// The first connection of the command: the window starts afresh as for "Open Kissfile".
void LiveCommand::StartSession() {
    window_.SessionStarts();
    events_->Restart();
    session_ = std::make_unique<LiveSession>(state_, *events_, clock_);
    schedule_ = ReconnectSchedule();
    shownStm_ = state_.Count(FrameKind::Stm);
    shownAvr_ = state_.Count(FrameKind::Avr);
    lastShown_.invalidate();
    presenter_.FollowNewRecords();
    const bool logged = StartLog();
    window_.NameRecordsAfter(PathBytes(logged ? target_.logPath : UnloggedSessionName()));
}

bool LiveCommand::StartLog() {
    if (target_.logPath.isEmpty()) return false;
    WriteResult log = session_->StartLog(PathBytes(target_.logPath), logExisting_);
    // Nobody chose to add to or replace a log that exists (it may have
    // appeared since the dialog): the session takes a free name beside it.
    for (int tries = 0; !log.ok && logExisting_ == ExistingFile::Refuse && log.reason == std::strerror(EEXIST) &&
                        tries < 100;
         ++tries) {
        target_.logPath = PathText(FreeLogName(PathBytes(target_.logPath)));
        log = session_->StartLog(PathBytes(target_.logPath), ExistingFile::Refuse);
    }
    if (!log.ok)
        window_.ShowConnectError(QString("The KISS log %1 cannot be written (%2): the session goes on without it.")
                                     .arg(target_.logPath, ReasonText(log.reason)));
    return log.ok;
}

// "kiss-tcp-HOST-PORT.kss" in the last folder: the exports of a session that
// is not logged are named after its server. Only ASCII letters, digits and
// '-' of the host are kept, the rest becomes '_': no host text can reach
// another folder, and no '.' cuts the name (exports end at its first '.').
QString LiveCommand::UnloggedSessionName() const {
    QString host = target_.host;
    for (QChar& c : host) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != '-') c = '_';
    }
    QString folder = window_.LastOpenedFolder();
    if (folder.isEmpty()) folder = QDir::homePath();
    return QDir(folder).filePath(QString("kiss-tcp-%1-%2.kss").arg(host).arg(target_.port));
}

void LiveCommand::AttemptFailed(QAbstractSocket::SocketError error, const QString& reason) {
    if (session_) {
        WaitToRetry(QString("Could not reach %1 (%2)").arg(Address(), reason));
        return;
    }
    // Nothing was started: the window stays as it was, the message says why.
    SetPhase(Phase::Idle);
    status_.Show(statusBefore_);
    window_.ShowConnectError(ConnectFailureText(target_, error, reason));
}

void LiveCommand::ConnectionLost(const QString& reason) {
    if (!session_) return;
    // A connection that brought frames was a good one: the waits start short again.
    if (session_->ConnectionBroughtFrames()) schedule_.Reset();
    session_->ConnectionLost();
    ShowArrivals();
    WaitToRetry(QString("Connection to %1 lost (%2)").arg(Address(), reason));
}

void LiveCommand::WaitToRetry(const QString& why) {
    retryDelayMs_ = schedule_.NextDelay().count();
    SetPhase(Phase::Waiting);
    status_.Show(QString("%1, %2; retrying in %3").arg(why, FramesText(events_->frames), SecondsText(retryDelayMs_)));
    retryTimer_.start(static_cast<int>(retryDelayMs_));
}

void LiveCommand::RetryNow() {
    if (phase_ != Phase::Waiting) return;
    retryTimer_.stop();
    SetPhase(Phase::Connecting);
    status_.Show(QString("Reconnecting to %1, %2 ...").arg(Address(), FramesText(events_->frames)));
    connection_->Open(target_.host, static_cast<quint16>(target_.port));
}

void LiveCommand::Disconnect() {
    if (!IsActive()) return;
    retryTimer_.stop();
    connection_->Close();
    if (!session_) {
        // Given up before the first connection: nothing was started.
        SetPhase(Phase::Idle);
        status_.Show(statusBefore_, {}, StatusKind::Answer);
        return;
    }
    // Ends the session: the log is closed and the dropped frames are counted.
    session_->End();
    const QString logFailure = session_->LogStatus().ok ? QString()
                                                         : QString("; the KISS log failed: %1").arg(Latin1(session_->LogStatus().error));
    session_.reset();
    ShowArrivals();
    SetPhase(Phase::Idle);
    QString text = QString("Disconnected from %1, %2").arg(Address(), FramesText(events_->frames));
    if (events_->stmDropped > 0 || events_->avrDropped > 0)
        text += QString("; a table was full (MAX_RECORDS %1): %2 STM32 and %3 AVR frames were dropped")
                    .arg(state_.MaxRecords())
                    .arg(events_->stmDropped)
                    .arg(events_->avrDropped);
    status_.Show(text + logFailure, {}, StatusKind::Answer);
}

void LiveCommand::Receive(const char* data, qsizetype size) {
    if (!session_) return;
    session_->Feed(std::span(reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size)));
}

// Drawing the chart over many records costs more than decoding a slice: a
// flood is shown in batches, kShowGapMs apart, and the last batch always.
void LiveCommand::SliceRead() {
    if (showTimer_.isActive()) return;
    if (!lastShown_.isValid() || lastShown_.elapsed() >= kShowGapMs) {
        ShowArrivals();
        return;
    }
    showTimer_.start(static_cast<int>(kShowGapMs - lastShown_.elapsed()));
}

// One batch: everything that arrived since the last one is shown together.
void LiveCommand::ShowArrivals() {
    showTimer_.stop();
    lastShown_.start();
    log_.Flush();
    const int stm = state_.Count(FrameKind::Stm);
    const int avr = state_.Count(FrameKind::Avr);
    if (stm != shownStm_ || avr != shownAvr_) {
        presenter_.RecordsAdded();
        shownStm_ = stm;
        shownAvr_ = avr;
    }
    if (phase_ == Phase::Connected) ShowConnected();
    emit arrivalsShown();
}

void LiveCommand::ShowConnected() {
    QString text = QString("Connected to %1, %2").arg(Address(), FramesText(events_->frames));
    if (!target_.logPath.isEmpty() && session_ && session_->LogStatus().ok) text += QString(" (KISS log %1)").arg(target_.logPath);
    status_.Show(text, target_.logPath.isEmpty() ? QStringList{} : QStringList{target_.logPath});
}

} // namespace zelvora
