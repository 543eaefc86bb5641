#include "live_run.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "archive/mission_archive.h"
#include "archive/second_batches.h"
#include "cli_events.h"
#include "core/record_view.h"
#include "export/appending_file.h"
#include "export/csv_export.h"
#include "export/limits_report.h"
#include "limits_outcome.h"
#include "output_files.h"
#include "live/live_session.h"
#include "live/reconnect_schedule.h"
#include "tcp_client.h"

namespace zelvora::cli {
namespace {

// The CSV of a live run, written in place as the records come (a reader may
// follow it while the pass goes on): the header at once, then each STM32
// record's line as soon as it is made, each in one write. Standard output
// when the target is "-".
class LiveCsv {
public:
    explicit LiveCsv(char decimalSeparator) : decimalSeparator_(decimalSeparator) {}

    // Opens the target without changing it yet: Begin empties it and writes
    // the header, Discard leaves it as it was.
    bool Prepare(const std::string& target) {
        const WriteResult opened =
            target == "-" ? file_.OpenStandardOutput() : file_.Prepare(target, ExistingFile::Replace);
        return opened.ok;
    }
    void Discard() { file_.Discard(); }

    bool Begin() {
        if (!file_.Begin().ok) return false;
        line_.clear();
        AppendCsvHeader(AllFieldColumns(), line_);
        return file_.Write(line_).ok;
    }

    bool WriteRecord(const TelemetryState& state, int n) {
        if (!file_.Status().ok) return false;
        line_.clear();
        AppendCsvLine(state, AllFieldColumns(), n, decimalSeparator_, line_);
        return file_.Write(line_).ok;
    }

    bool Close() { return file_.Close().ok; }

    const std::string& Error() const { return file_.Status().error; }

private:
    char decimalSeparator_;
    std::string line_;
    AppendingFile file_;
};

// The reader's notifications in a live run: each STM32 record goes to the
// CSV as it is made, with the AVR record of the same index as it stands then;
// a table that fills is told at once (a run may go on for weeks); the
// end-of-session messages are those of a file load.
class LiveEvents final : public ReaderEvents {
public:
    LiveEvents(const TelemetryState& state, LiveCsv& csv, CliEvents& messages, bool logged, LimitHistory* history,
               archive::SecondBatches& archive)
        : state_(state), csv_(csv), messages_(messages), logged_(logged), history_(history), archive_(archive) {}

    void TelemetryFrameDecoded(const DecodedFrame& frame) override { archive_.Add(frame); }

    void RecordAdded(FrameKind kind, int n) override {
        if (kind == FrameKind::Stm) csv_.WriteRecord(state_, n);
        if (history_ != nullptr) history_->Feed(kind, n, state_.Record(kind, n).values);
        if (n == state_.MaxRecords()) {
            const char* table = kind == FrameKind::Stm ? "STM32" : "AVR";
            std::fprintf(stderr, "zelvora-decode: the %s table is full (--max-records %d): later %s frames make no record%s%s\n",
                         table, n, table, kind == FrameKind::Stm ? " and no CSV line" : "",
                         logged_ ? "; the KISS log keeps every frame" : "");
        }
    }
    // A live run writes no hex-dump log: its lines need not be made at all.
    bool TakesHexDumpFrames() const override { return true; }
    void FramesCutOff(std::int64_t count) override { messages_.FramesCutOff(count); }
    void FramesDropped(std::int64_t stmDropped, std::int64_t avrDropped) override {
        messages_.FramesDropped(stmDropped, avrDropped);
    }

private:
    const TelemetryState& state_;
    LiveCsv& csv_;
    CliEvents& messages_;
    bool logged_;
    LimitHistory* history_;
    archive::SecondBatches& archive_;
};

void Say(const std::string& message) { std::fprintf(stderr, "zelvora-decode: %s\n", message.c_str()); }

// The log of an earlier pass is never emptied or added to unless asked.
bool IsExistingRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

enum class ConnectionEnd { Stopped, Closed, OutputFailed };

// Moves the connection's bytes into the session until the peer closes it,
// it fails, a stop signal comes or the CSV can no longer be written.
ConnectionEnd Pump(int fd, int stopFd, LiveSession& session, const LiveCsv& csv, archive::SecondBatches& archive,
                   bool& logFailureTold, std::string& why) {
    std::array<std::uint8_t, LiveSession::kFeedSliceBytes> buffer;
    pollfd fds[2] = {{stopFd, POLLIN, 0}, {fd, POLLIN, 0}};
    for (;;) {
        archive.CommitWhenDue();
        if (archive.Failed()) return ConnectionEnd::OutputFailed;
        const int ready = ::poll(fds, 2, archive.WaitMillis());
        if (ready < 0) {
            if (errno == EINTR) continue;
            why = std::strerror(errno);
            return ConnectionEnd::Closed;
        }
        if ((fds[0].revents & POLLIN) != 0) return ConnectionEnd::Stopped;
        if (ready == 0 || fds[1].revents == 0) continue;
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            why = std::strerror(errno);
            return ConnectionEnd::Closed;
        }
        if (got == 0) {
            why = "closed by the server";
            return ConnectionEnd::Closed;
        }
        session.Feed({buffer.data(), static_cast<std::size_t>(got)});
        if (!csv.Error().empty() || archive.Failed()) return ConnectionEnd::OutputFailed;
        // The log stops at its first failure; decoding goes on, and the user hears of it now.
        if (!session.LogStatus().ok && !logFailureTold) {
            Say(session.LogStatus().error);
            logFailureTold = true;
        }
    }
}

} // namespace

int RunLive(const Options& options, const std::optional<LimitSet>& limits, char decimalSeparator) {
    const HostPort& address = *options.kissTcp;
    const std::string addressText = AddressText(address);
    if (options.logOut && options.logExisting == ExistingFile::Refuse && IsExistingRegularFile(*options.logOut)) {
        Say("the KISS log " + *options.logOut +
            " exists: give --append-log to add this session to it or --replace-log to empty it first");
        return 2;
    }
    StopSignals stop;

    // The first connection must work: a mistyped address is told at once,
    // before any output is created or emptied.
    ConnectResult connection = ConnectTcp(address, stop.Fd());
    if (connection.outcome == ConnectOutcome::Failed) Say(connection.error);
    if (connection.outcome != ConnectOutcome::Connected) return connection.outcome == ConnectOutcome::Stopped ? 0 : 1;
    if (!connection.warning.empty()) Say(connection.warning);

    LiveCsv csv(decimalSeparator);
    TelemetryState state;
    state.SetMaxRecords(options.maxRecords);
    RecordView view;
    CliEvents messages(state, view, decimalSeparator, false, stderr);
    messages.SetCurrentPath(addressText);
    std::optional<LimitHistory> history;
    if (limits) history.emplace(*limits);
    // Opened before any output changes: an archive that cannot be used ends the run at once.
    std::unique_ptr<archive::MissionArchive> missionArchive;
    if (options.archive) {
        std::string error;
        missionArchive = archive::MissionArchive::Open(*options.archive, error);
        if (!missionArchive) {
            Say(error);
            ::close(connection.fd);
            return 1;
        }
    }
    archive::SecondBatches liveArchive(missionArchive.get(), {options.liveStation, archive::SourceKind::Live, addressText});
    LiveEvents events(state, csv, messages, options.logOut.has_value(), history ? &*history : nullptr, liveArchive);
    LiveSession session(state, events);
    // Neither output changes before both can be written: the CSV is opened
    // as it stands, then the log, and only then is the CSV emptied.
    if (!csv.Prepare(options.csvOut.value_or("-"))) {
        Say(csv.Error());
        ::close(connection.fd);
        return 1;
    }
    const WriteResult log = options.logOut ? session.StartLog(*options.logOut, options.logExisting) : WriteResult{true, {}, {}};
    if (!log.ok) csv.Discard();
    if (!log.ok || !csv.Begin()) {
        Say(log.ok ? csv.Error() : log.error);
        ::close(connection.fd);
        return 1;
    }

    ReconnectSchedule schedule;
    bool outputFailed = false;
    bool logFailureTold = false;
    while (connection.outcome == ConnectOutcome::Connected) {
        std::string why;
        const ConnectionEnd end = Pump(connection.fd, stop.Fd(), session, csv, liveArchive, logFailureTold, why);
        ::close(connection.fd);
        connection = {};
        // Asked before ConnectionLost() forgets it: a connection that brought
        // a frame was a good one, and the waits start short again.
        const bool broughtFrames = session.ConnectionBroughtFrames();
        const std::int64_t cutBefore = session.FramesCutByLostConnections();
        session.ConnectionLost();
        if (session.FramesCutByLostConnections() != cutBefore)
            Say("a frame that the end of the connection cut off was dropped");
        if (end == ConnectionEnd::OutputFailed) outputFailed = true;
        if (end != ConnectionEnd::Closed) break;
        Say("connection to " + addressText + " lost: " + why);
        if (options.once) break;
        if (broughtFrames) schedule.Reset();
        // Tries again on the schedule until it connects or a signal ends the run.
        while (connection.outcome != ConnectOutcome::Connected) {
            const auto delay = schedule.NextDelay();
            Say("connecting again in " + std::to_string(delay.count() / 1000) + " s");
            if (WaitOrStop(delay, stop.Fd())) break;
            connection = ConnectTcp(address, stop.Fd());
            if (connection.outcome == ConnectOutcome::Stopped) break;
            if (connection.outcome == ConnectOutcome::Failed) Say(connection.error);
        }
        if (connection.outcome == ConnectOutcome::Connected) {
            Say("connected to " + addressText + " again");
            if (!connection.warning.empty()) Say(connection.warning);
        }
    }

    session.End();
    messages.CommandDone();
    bool failed = outputFailed || messages.AnyFramesDropped();
    if (liveArchive.Enabled()) {
        liveArchive.CommitWhenDue(true);
        const auto frames = missionArchive->FrameCount();
        std::fprintf(stderr, "archive %s: %lld frames added, %lld receptions added to frames already kept, %lld frames in all\n",
                     options.archive->c_str(), static_cast<long long>(liveArchive.Added().framesAdded),
                     static_cast<long long>(liveArchive.Added().receptionsAdded), static_cast<long long>(frames.value_or(0)));
        if (liveArchive.Failed()) {
            Say(liveArchive.Error());
            failed = true;
        }
    }
    if (!csv.Close() || (outputFailed && !liveArchive.Failed())) {
        Say(csv.Error());
        failed = true;
    }
    if (!session.LogStatus().ok) {
        if (!logFailureTold) Say(session.LogStatus().error);
        failed = true;
    }
    // The states of the whole session, told as a file run tells them.
    if (history && options.limitsReportOut) {
        const std::vector<Output> report = {
            {.what = "limits report", .target = *options.limitsReportOut, .produce = [&](const ByteSink& sink) {
                 WriteLimitsReport(state, *history, decimalSeparator, sink);
             }}};
        if (!WriteOutputs(report, {}, stderr)) failed = true;
    } else if (history) {
        TellLimitsSummary(state, *history, stderr);
    }
    return ExitStatus(failed, history ? &*history : nullptr);
}

} // namespace zelvora::cli
