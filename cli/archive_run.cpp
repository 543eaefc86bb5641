/*
 * Imports each open command's files, sorted, into the mission archive, adds the SatNOGS DB's
 * frames when asked, and prints the counts added. It then reads the asked range's records back
 * into the telemetry state, but only when an output needs them, and builds the stations report.
 * The ArchiveRun result carries the identities of every file read, the report's bytes and, for
 * Influx outputs, the still-open archive.
 */
#include "archive_run.h"

#include "satnogs_db_run.h"

namespace zelvora::cli {

std::string StationsReportBytes(const std::vector<archive::StationSummary>& stations) {
    std::string bytes = "station;frames;first;last;only_here\r\n";
    for (const archive::StationSummary& station : stations) {
        // Fields are joined without quoting, so a station "X" with 12 frames, 3 of them only here,
        // gives "X;12;<first>;<last>;3" then CR LF.
        bytes += station.station + ";" + std::to_string(station.frames) + ";" + station.first + ";" + station.last +
                 ";" + std::to_string(station.onlyHere) + "\r\n";
    }
    return bytes;
}

ArchiveRun RunArchive(const Options& options, TelemetryState& state, CliEvents& events, std::FILE* messages) {
    ArchiveRun run;
    const std::string& path = *options.archive;
    auto say = [messages](const std::string& text) { std::fprintf(messages, "zelvora-decode: %s\n", text.c_str()); };
    std::string error;
    std::unique_ptr<archive::MissionArchive> archive = archive::MissionArchive::Open(path, error);
    if (!archive) {
        say(error);
        return run;
    }
    // The archive's own identity goes into inputsRead, so that main refuses an output that names
    // the archive file.
    if (const auto identity = IdentityOf(path)) run.inputsRead.push_back(*identity);

    archive::AddedCounts added;
    bool written = true;
    for (const OpenCommandArgs& command : options.commands) {
        std::vector<std::string> files = command.files;
        // A copy is sorted, which leaves the options as parsed.
        SortFileList(files);
        for (const std::string& file : files) {
            if (const auto identity = IdentityOf(file)) run.inputsRead.push_back(*identity);
            events.SetCurrentPath(file);
            written = archive::AddInputFile(*archive, command.kind, file, command.station, &events);
            // The first file that cannot be written ends both loops; added then holds only the
            // batches of the files written before it.
            if (!written) break;
            added += archive->BatchCounts();
        }
        if (!written) break;
    }
    // The fetch runs only once every file is in; an incomplete fetch is flagged but does not fail
    // the run.
    if (written && options.satnogsDb)
        run.fetchIncomplete = !FetchSatnogsDbIntoArchive(options, *archive, added, messages);
    const std::optional<std::int64_t> frames = archive->FrameCount();
    // The count line is printed even after a failure, with 0 frames in all when FrameCount gives
    // nothing.
    std::fprintf(messages, "archive %s: %lld frames added, %lld receptions added to frames already kept, %lld frames in all\n",
                 path.c_str(), static_cast<long long>(added.framesAdded), static_cast<long long>(added.receptionsAdded),
                 static_cast<long long>(frames.value_or(0)));
    if (!written || !frames) {
        say(archive->Error());
        return run;
    }

    // Records only for what is made of them: an import alone reads nothing back.
    if (options.csvOut || options.avrCsvOut || options.tlmOut || options.hexdumpOut || options.limitsFile ||
        options.AnyTimeOrderedOutput()) {
        events.SetCurrentPath(path);
        if (!archive->ReadRecords({options.from, options.to}, state, events, &run.frames)) {
            say(archive->Error());
            return run;
        }
        events.CommandDone();
    }
    if (options.stationsReportOut) {
        const auto stations = archive->Stations();
        if (!stations) {
            say(archive->Error());
            return run;
        }
        run.stationsReport = StationsReportBytes(*stations);
    }
    run.ok = true;
    // The archive stays open only for the Influx outputs, which look up each record's receptions;
    // otherwise it closes on return.
    if (options.AnyInflux()) run.archive = std::move(archive);
    return run;
}

} // namespace zelvora::cli
