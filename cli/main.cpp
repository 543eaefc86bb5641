// zelvora-decode: the headless front end. Runs the open commands given on
// the command line in order, as successive commands in one run of the window
// would, then writes the requested outputs.
#include <algorithm>
#include <functional>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "archive_run.h"
#include "influx_output.h"
#include "cli_events.h"
#include "limits_outcome.h"
#include "live_run.h"
#include "core/limits.h"
#include "core/record_view.h"
#include "core/telemetry_state.h"
#include "export/csv_export.h"
#include "export/field_extract.h"
#include "export/field_list.h"
#include "export/file_writer.h"
#include "export/hex_dump_writer.h"
#include "export/influx_lines.h"
#include "export/limits_report.h"
#include "export/temporary_files.h"
#include "export/tlm_report.h"
#include "intake/open_command.h"
#include "options.h"
#include "output_files.h"
#include "output_identity.h"
#include "core/version.h"

namespace {

using namespace zelvora;

// The user's decimal separator (LC_NUMERIC); "." when it is not one byte.
char LocaleDecimalSeparator() {
    std::setlocale(LC_ALL, "");
    const std::lconv* conventions = std::localeconv();
    if (conventions == nullptr || conventions->decimal_point == nullptr) return '.';
    const char* point = conventions->decimal_point;
    if (point[0] == '\0' || point[1] != '\0') return '.';
    return point[0];
}

// A device or a pipe is written as the bytes come, so it must not be one of
// the inputs (known only by name before they are read) nor take another
// output, which would then come before the one asked for first.
bool MayWriteDirectlyWhileReading(const cli::Options& options, const std::string& target) {
    for (const auto* other : {&options.csvOut, &options.avrCsvOut, &options.tlmOut, &options.summaryOut})
        if (*other == target) return false;
    const auto targetIdentity = IdentityOf(target);
    if (!targetIdentity) return false;
    for (const cli::OpenCommandArgs& command : options.commands)
        for (const std::string& file : command.files)
            if (IdentityOf(file) == targetIdentity) return false;
    return true;
}

int Run(const cli::Options& options, const std::optional<LimitSet>& limits,
        const std::optional<net::InfluxTarget>& influxTarget) {
    const char separator = LocaleDecimalSeparator();
    // Ctrl+C or a kill by a script leaves the old outputs and no temporary file.
    RemoveTemporariesOnTermination();

    TelemetryState state;
    state.SetMaxRecords(options.maxRecords);
    RecordView view;
    LoadSession session;
    // The hex-dump log, some three times the size of the KISS logs, goes out
    // while the logs are read: to its file (a target that cannot be written
    // is reported in its turn among the outputs, and nothing is kept for it),
    // or to standard output when it is the first output there. Otherwise
    // (after the CSV, the AVR CSV or the report on standard output, or to a device or a
    // pipe that another output or an input also names) it is kept and
    // written at the end, in its turn.
    StreamedFile hexDumpFile;
    cli::StdoutStream hexDumpStdout;
    const bool hexDumpToStdout = options.hexdumpOut == "-";
    const bool streamHexDumpFile =
        options.hexdumpOut && !hexDumpToStdout &&
        (IsReplacedOnWrite(*options.hexdumpOut) || MayWriteDirectlyWhileReading(options, *options.hexdumpOut));
    // The outputs that come before the hex-dump log on standard output.
    const bool earlierOutputToStdout = options.csvOut == "-" || options.avrCsvOut == "-" || options.tlmOut == "-";
    const bool streamHexDumpStdout = hexDumpToStdout && !earlierOutputToStdout;
    const bool streamHexDump = streamHexDumpFile || streamHexDumpStdout;
    cli::CliEvents events(state, view, separator, options.hexdumpOut.has_value() && !streamHexDump, stderr);
    // The streamed log's lines are made and written on a thread of their own
    // while this one reads; the target is this thread's again after Finish.
    std::optional<HexDumpWriter> hexDumpWriter;
    if (streamHexDumpFile && hexDumpFile.Open(*options.hexdumpOut))
        hexDumpWriter.emplace([&hexDumpFile](std::string_view piece) { hexDumpFile.Append(piece); });
    if (streamHexDumpStdout)
        hexDumpWriter.emplace([&hexDumpStdout](std::string_view piece) { hexDumpStdout.Append(piece); },
                              [&hexDumpStdout] { hexDumpStdout.WriteOut(); });
    if (hexDumpWriter) events.SetHexDumpWriter(&*hexDumpWriter);
    // Someone may follow the log on standard output (`--kiss - --hexdump - | tail -f`
    // style): when the input has nothing more for now, what is made goes out.
    if (streamHexDumpStdout) events.WhenInputWaits([&hexDumpWriter] { hexDumpWriter->WriteOutNow(); });
    // When the streamed log is all that is asked for and its reader has gone
    // (`... --hexdump - | head`), nothing the run reads can reach anyone: it
    // stops reading instead of draining an input that may never end.
    const bool onlyTheStreamedLog =
        streamHexDumpStdout && !options.csvOut && !options.avrCsvOut && !options.tlmOut && !options.summaryOut;
    if (onlyTheStreamedLog) events.StopWhen([&hexDumpStdout] { return hexDumpStdout.Failed(); });

    cli::ArchiveRun archiveRun;
    if (options.archive) {
        archiveRun = cli::RunArchive(options, state, events, stderr);
        if (!archiveRun.ok) {
            if (hexDumpWriter) hexDumpWriter->Finish();
            hexDumpFile.Abandon();
            return 1;
        }
    }
    LoadSources sources;
    for (const cli::OpenCommandArgs& command : options.archive ? std::vector<cli::OpenCommandArgs>{} : options.commands) {
        ResetCountsForOpen(state, command.kind);
        sources.CommandStarts(state,
                              std::string(archive::SourceKindName(command.kind == OpenKind::Kiss ? archive::SourceKind::Kiss
                                                                                                 : archive::SourceKind::Satnogs)),
                              command.station);
        view.ClearValues();
        session.SetFileList(command.files, command.kind);
        session.LoadList(state, events, [&events](const std::string& path) {
            events.SetCurrentPath(path);
            return true;
        });
        events.CommandDone();
    }
    if (hexDumpWriter) hexDumpWriter->Finish();
    // The user moves the scroll bar once, after the last load.
    if (options.record) view.MoveTo(*options.record, state, separator);

    // Standard output takes its outputs in this order.
    std::vector<cli::Output> outputs;
    std::string tlm;
    // An archive run writes only the outputs asked for: adding a month of
    // logs must not pour the whole mission onto the terminal.
    const bool csvToStdout = !options.AnyOutput() && !options.archive;
    // The CSV exports are made from the tables as they are written.
    if (options.csvOut || csvToStdout)
        outputs.push_back({.what = "CSV export",
                           .target = csvToStdout ? "-" : *options.csvOut,
                           .produce = [&](const ByteSink& sink) { WriteCsv(state, AllFieldColumns(), separator, sink); }});
    if (options.avrCsvOut)
        outputs.push_back({.what = "AVR CSV export",
                           .target = *options.avrCsvOut,
                           .produce = [&](const ByteSink& sink) { WriteCsv(state, AvrFieldColumns(), separator, sink); }});
    if (options.tlmOut) {
        tlm = TlmReportBytes(ShownTextsOf(view));
        outputs.push_back({"TLM report", *options.tlmOut, tlm});
    }
    if (options.hexdumpOut)
        outputs.push_back({"hex-dump log", *options.hexdumpOut, events.HexDumpText(),
                           streamHexDumpFile ? &hexDumpFile : nullptr, streamHexDumpStdout ? &hexDumpStdout : nullptr});
    if (options.summaryOut) outputs.push_back({"source summary", *options.summaryOut, events.SummaryText()});
    if (options.stationsReportOut)
        outputs.push_back({"stations report", *options.stationsReportOut, archiveRun.stationsReport});
    if (options.extractOut)
        outputs.push_back({.what = "field extract",
                           .target = *options.extractOut,
                           .produce = [&](const ByteSink& sink) {
                               WriteFieldExtract(state, options.extractFields, cli::RangeOf(options), separator, sink);
                           }});

    archive::InfluxReceptions receptionsOf(state, sources, archiveRun.archive.get(), archiveRun.frames);
    InfluxCounts influxCounts;
    if (options.influxOut)
        outputs.push_back({.what = "InfluxDB line protocol",
                           .target = *options.influxOut,
                           .produce = [&](const ByteSink& sink) {
                               influxCounts = WriteInfluxLines(state, cli::RangeOf(options), std::ref(receptionsOf), sink);
                           }});

    // The states of the records the tables hold, as the CSV export has them.
    std::optional<LimitHistory> history;
    if (limits) {
        history.emplace(*limits);
        FeedLimitHistory(state, *history);
        if (options.limitsReportOut)
            outputs.push_back({.what = "limits report",
                               .target = *options.limitsReportOut,
                               .produce = [&](const ByteSink& sink) {
                                   WriteLimitsReport(state, *history, separator, sink);
                               }});
        else
            cli::TellLimitsSummary(state, *history, stderr);
    }

    const auto isInput = [&session, &archiveRun](const std::string& path) {
        if (session.IsInputFile(path)) return true;
        const auto identity = IdentityOf(path);
        return identity && std::find(archiveRun.inputsRead.begin(), archiveRun.inputsRead.end(), *identity) !=
                               archiveRun.inputsRead.end();
    };
    const bool written = cli::WriteOutputs(outputs, isInput, stderr);
    // After the files: a server that refuses the points leaves them written.
    const bool sent = !influxTarget || cli::SendInflux(*influxTarget, state, cli::RangeOf(options), receptionsOf,
                                                       influxCounts, stderr);
    if (options.AnyInflux()) cli::TellInfluxCounts(influxCounts, archiveRun.archive != nullptr, stderr);
    if (!receptionsOf.Fault().empty()) std::fprintf(stderr, "zelvora-decode: %s\n", receptionsOf.Fault().c_str());

    const bool failed = events.AnyInputUnreadable() || events.AnyFramesDropped() || !written || !sent ||
                        !receptionsOf.Fault().empty() || archiveRun.fetchIncomplete;
    return cli::ExitStatus(failed, history ? &*history : nullptr);
}

// Help and version texts go to standard output; a failed write (a full
// disk, a closed pipe) is an error like any other output's.
int PrintText(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "zelvora-decode: cannot write to standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // A pipe whose reader has gone must fail that one output with EPIPE, not
    // end the program before the other outputs are written.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const cli::ParseResult parsed = cli::ParseOptions(args);
    switch (parsed.outcome) {
    case cli::ParseOutcome::Help:
        return PrintText(cli::UsageText());
    case cli::ParseOutcome::Version:
        return PrintText(std::string("zelvora-decode ") + kVersionLine + "\n");
    case cli::ParseOutcome::ListFields:
        return PrintText(FieldListBytes());
    case cli::ParseOutcome::UsageError:
        std::fprintf(stderr, "zelvora-decode: %s\n%s", parsed.error.c_str(), cli::UsageText().c_str());
        return 2;
    case cli::ParseOutcome::Run:
        break;
    }
    // Checked before anything is read or written, so that a refused run changes no file.
    std::vector<std::pair<std::string, std::string>> outputs;
    // An output onto the limits file is refused here, in live runs too: the
    // file would be gone before anyone saw why.
    if (parsed.options.limitsFile) outputs.emplace_back("--limits", *parsed.options.limitsFile);
    for (const auto& [option, target] :
         {std::pair{"--csv", &parsed.options.csvOut}, std::pair{"--avr-csv", &parsed.options.avrCsvOut},
          std::pair{"--tlm", &parsed.options.tlmOut}, std::pair{"--hexdump", &parsed.options.hexdumpOut},
          std::pair{"--summary", &parsed.options.summaryOut}, std::pair{"--log", &parsed.options.logOut},
          std::pair{"--limits-report", &parsed.options.limitsReportOut},
          std::pair{"--stations-report", &parsed.options.stationsReportOut},
          std::pair{"--extract", &parsed.options.extractOut}, std::pair{"--influx", &parsed.options.influxOut}})
        if (*target) outputs.emplace_back(option, **target);
    std::vector<std::string> inputs;
    for (const cli::OpenCommandArgs& command : parsed.options.commands)
        inputs.insert(inputs.end(), command.files.begin(), command.files.end());
    if (parsed.options.archive) inputs.push_back(*parsed.options.archive);
    if (const std::string error = cli::SameOutputFileError(outputs, inputs); !error.empty()) {
        std::fprintf(stderr, "zelvora-decode: %s\n", error.c_str());
        return 2;
    }
    // A fault in the limits file is the user's to mend before anything runs.
    std::optional<LimitSet> limits;
    if (parsed.options.limitsFile) {
        LimitsRead read = ReadLimitsFile(*parsed.options.limitsFile);
        if (!read.limits) {
            std::fprintf(stderr, "zelvora-decode: %s\n", read.error.c_str());
            return 2;
        }
        limits = std::move(read.limits);
    }
    if (parsed.options.kissTcp) return cli::RunLive(parsed.options, limits, LocaleDecimalSeparator());
    // The server's address is the user's to mend before anything runs; the
    // token comes from the environment only.
    std::optional<net::InfluxTarget> influxTarget;
    if (parsed.options.influxUrl) {
        net::InfluxTargetParse target = net::InfluxTargetFromEnvironment(*parsed.options.influxUrl);
        if (!target.target) {
            std::fprintf(stderr, "zelvora-decode: %s\n", target.error.c_str());
            return 2;
        }
        influxTarget = std::move(target.target);
    }
    return Run(parsed.options, limits, influxTarget);
}
