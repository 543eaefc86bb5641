/*
 * Runs an export on a thread of its own, writing line-protocol points either to a file through
 * StreamedFile or to a server through InfluxWriter. Start refuses while a run is on, clears the
 * cancel flag and hands the thread a lambda that owns the source, path and target. In that lambda,
 * receptionsOf gives each record's receptions, counts records, sends progress at most every 100 ms
 * and gives nothing once cancelled. The destructor cancels and waits, so the thread never outlives
 * the object its lambda uses.
 */
#include "influx_export_job.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "archive/influx_receptions.h"
#include "export/file_writer.h"
#include "qt_text.h"
#include "status_line.h"
#include "window_archive.h"

namespace zelvora {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kProgressEvery = std::chrono::milliseconds(100);

// The progress total is the count of STM and AVR reception times inside the range, taken before
// writing starts.
std::int64_t RecordsInRange(const TelemetryState& state, const MillisRange& range) {
    std::int64_t records = 0;
    for (const FrameKind kind : {FrameKind::Stm, FrameKind::Avr}) {
        const auto times = state.Table(kind).Times();
        records += std::count_if(times.begin(), times.end(), [&range](ReceptionTime time) { return range.Contains(time); });
    }
    return records;
}

// Counted(1, "point", "points") gives "1 point"; a count of 1200 gives its grouped form followed
// by "points".
QString Counted(std::int64_t count, const char* one, const char* many) {
    return GroupedCount(count) + " " + (count == 1 ? one : many);
}

} // namespace

// Counts of 2 timeless, 0 non-finite and 1 without field, per record, give "; left out: 2 records
// without a reception time, 1 point without a number". All zeros give an empty string, so nothing
// is appended to the message.
QString InfluxLeftOutText(const InfluxCounts& counts, bool perReception) {
    QStringList reasons;
    if (counts.timeless != 0)
        reasons << Counted(counts.timeless, perReception ? "reception" : "record",
                           perReception ? "receptions" : "records") +
                       " without a reception time";
    if (counts.nonFinite != 0) reasons << Counted(counts.nonFinite, "NaN or infinite value", "NaN or infinite values");
    if (counts.withoutField != 0) reasons << Counted(counts.withoutField, "point", "points") + " without a number";
    return reasons.isEmpty() ? QString() : "; left out: " + reasons.join(", ");
}

InfluxExportJob::InfluxExportJob(QObject* parent) : QObject(parent) {}

// The cancel comes first so that a running export stops soon, rather than the wait lasting until
// the export ends.
InfluxExportJob::~InfluxExportJob() {
    cancel();
    thread_.Wait();
}

bool InfluxExportJob::isRunning() const { return thread_.IsRunning(); }

void InfluxExportJob::cancel() { cancel_ = true; }

bool InfluxExportJob::startFile(InfluxExportSource source, const std::string& path) {
    return Start(std::move(source), path, std::nullopt);
}

bool InfluxExportJob::startServer(InfluxExportSource source, net::InfluxTarget target) {
    return Start(std::move(source), std::nullopt, std::move(target));
}

bool InfluxExportJob::Start(InfluxExportSource source, std::optional<std::string> path,
                            std::optional<net::InfluxTarget> target) {
    if (isRunning()) return false;
    // Clearing the flag here keeps a cancel of the previous run from stopping this one.
    cancel_ = false;
    // It reports through queued signals only.
    return thread_.Start([this, source = std::move(source), path = std::move(path), target = std::move(target)] {
        const TelemetryState& state = *source.state;
        std::unique_ptr<archive::MissionArchive> archive;
        // The archive is opened again on this thread from its path. An empty path means no archive
        // and one point per record.
        if (!source.archivePath.empty()) {
            std::string error;
            archive = archive::MissionArchive::Open(source.archivePath, error);
            if (!archive) {
                emit finished(false, "Could not read the archive: " + PathText(error));
                return;
            }
        }
        archive::InfluxReceptions receptions(state, source.sources, archive.get(), source.frames);
        const bool perReception = archive != nullptr;
        const std::int64_t total = RecordsInRange(state, source.range);
        std::int64_t records = 0;
        // The first report carries the total, so the dialog gets its maximum before any record is
        // read.
        emit progress(0, total, 0);
        // It is assigned in each branch before WriteInfluxLines runs. receptionsOf calls it, and
        // an empty std::function would throw there.
        std::function<std::int64_t()> points;
        Clock::time_point told = Clock::now();
        // After a cancel the remaining records give no point, so the job ends at once.
        const auto receptionsOf = [&](RecordRef record, std::vector<InfluxReception>& out) {
            out.clear();
            if (cancel_) return;
            receptions(record, out);
            // Only records actually handed on are counted, so after a cancel the count stops where
            // the work stopped.
            ++records;
            if (Clock::now() - told >= kProgressEvery) {
                told = Clock::now();
                emit progress(records, total, points());
            }
        };
        // An archive fault does not stop the export: its text is appended to the outcome, and
        // finished reports failure even though points were written.
        const auto faultText = [&receptions] {
            return receptions.Fault().empty() ? QString()
                                              : "; the archive could not be read: " + PathText(receptions.Fault());
        };
        if (path) {
            StreamedFile file;
            std::int64_t lines = 0;
            points = [&lines] { return lines; };
            InfluxCounts counts;
            if (file.Open(*path))
                counts = WriteInfluxLines(state, source.range, receptionsOf, [&](std::string_view piece) {
                    file.Append(piece);
                    // Each point is one line, so the LFs in a piece count the points it holds.
                    lines += std::count(piece.begin(), piece.end(), '\n');
                });
            const QString shown = PathText(*path);
            // A cancel abandons the file instead of committing it, so no partial file is left at
            // the path.
            if (cancel_) {
                file.Abandon();
                emit finished(false, "Cancelled: " + shown + " was not written");
                return;
            }
            const WriteResult result = file.Commit();
            // The last report gives the exact final counts, which the throttled reports may have
            // skipped.
            emit progress(records, total, lines);
            if (!result.ok) emit finished(false, "Could not write " + shown + ": " + ReasonText(result.reason));
            else
                emit finished(receptions.Fault().empty(), Counted(lines, "point", "points") + " written to " + shown +
                                                              InfluxLeftOutText(counts, perReception) + faultText());
            return;
        }
        net::HttpClient client;
        // The client is given the flag itself, so a request in flight can see a cancel too.
        client.SetCancelFlag(&cancel_);
        net::InfluxWriteSettings settings;
        // A cancel ends a wait between tries too.
        settings.sleep = [this, server = QString::fromStdString(target->server)](std::chrono::milliseconds wait) {
            emit notice(QString("%1 has not taken the points yet: trying again in %2 s ...")
                            .arg(server)
                            .arg((wait.count() + 999) / 1000));
            for (const auto until = Clock::now() + wait; !cancel_ && Clock::now() < until;)
                std::this_thread::sleep_for(std::min<Clock::duration>(until - Clock::now(), kProgressEvery));
        };
        net::InfluxWriter writer(client, *target, settings);
        points = [&writer] { return writer.LinesWritten(); };
        const InfluxCounts counts =
            WriteInfluxLines(state, source.range, receptionsOf, [&writer](std::string_view piece) { writer.Append(piece); });
        // The outcome is decided only after Finish, which may still send the points appended last.
        const bool sent = writer.Finish();
        emit progress(records, total, writer.LinesWritten());
        const QString server = QString::fromStdString(target->server);
        // A cancel takes precedence over a failure, so the message tells how many points got
        // through before it.
        if (cancel_)
            emit finished(false, "Cancelled: " + Counted(writer.LinesWritten(), "point was", "points were") +
                                     " written to " + server + " before the cancel");
        else if (!sent)
            emit finished(false, QString::fromStdString(writer.Error()) + InfluxLeftOutText(counts, perReception));
        else
            emit finished(receptions.Fault().empty(),
                          Counted(writer.LinesWritten(), "point", "points") + " written to " + server + " in " +
                              Counted(writer.Requests(), "request", "requests") + InfluxLeftOutText(counts, perReception) +
                              faultText());
    });
}

} // namespace zelvora
