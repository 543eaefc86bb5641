/*
 * Turns the command-line arguments into an Options value, or into an info or usage-error outcome.
 * ParseOptions first scans for --help, --version and --list-fields, then walks the arguments once.
 * Options beginning with "--" are matched by name and value options take the next argument, while
 * plain arguments join the file list opened by the latest --kiss or --satnogs. The first
 * duplicate, missing or malformed value ends the parse with a UsageError result. After the walk,
 * CombinationError checks the options as a whole, and the record limit is cleared for live and
 * archive runs that did not set one.
 */
#include "options.h"

#include <string_view>

#include "archive/time_forms.h"
#include "core/telemetry_state.h"
#include "export/field_extract.h"

namespace zelvora::cli {

namespace {

// A lone "-" is not an option, so it joins a file list as standard input. Any argument starting
// with "--" counts as an option, so a value option can never take a value that begins with "--".
bool StartsWithDashes(const std::string& arg) { return arg.size() >= 2 && arg[0] == '-' && arg[1] == '-'; }

// Decimal digits only; values beyond int saturate (they show the last record anyway).
std::optional<int> ParseRecordNumber(const std::string& text) {
    // The limit parser accepts 0, but a record number must be at least 1: "0" gives 0 and then
    // nullopt, while "3" gives 3.
    const std::optional<int> value = ParseRecordLimit(text);
    if (!value || *value < 1) return std::nullopt;
    return value;
}

// The options in the result stay at their defaults; callers return it at once, so only the first
// problem found is reported.
ParseResult UsageError(std::string message) {
    ParseResult result;
    result.outcome = ParseOutcome::UsageError;
    result.error = std::move(message);
    return result;
}

// --help, --version or --list-fields anywhere, in that order of precedence.
std::optional<ParseOutcome> InfoAskedFor(const std::vector<std::string>& args) {
    // The outer loop runs over the three options and the inner loop over the arguments, so
    // precedence follows the option, not the position: "--version --help" gives Help. This runs
    // before any other check, so "--bogus --help" also gives Help rather than a usage error.
    for (const char* option : {"--help", "--version", "--list-fields"})
        for (const std::string& arg : args)
            if (arg == option)
                return std::string_view(option) == "--help"      ? ParseOutcome::Help
                       : std::string_view(option) == "--version" ? ParseOutcome::Version
                                                                 : ParseOutcome::ListFields;
    // None of the three is present, so the normal parse goes ahead.
    return std::nullopt;
}

// Called only when a list was opened and got no plain arguments before the next option or the end.
std::string MissingFilesError(const OpenCommandArgs& list) {
    return std::string(list.kind == OpenKind::Kiss ? "--kiss" : "--satnogs") + " needs at least one file";
}

// What is wrong with the options taken together; empty when nothing is.
std::string CombinationError(const Options& options, bool recordGiven, bool stationGiven, bool fieldsGiven) {
    // The rules are checked in order and the first that fails supplies the message, so moving a
    // rule changes which error a user sees.
    if (options.limitsReportOut && !options.limitsFile) return "--limits-report goes only with --limits FILE";
    // --fields and --extract must come together or not at all; the message names the half that is
    // present.
    if (fieldsGiven != options.extractOut.has_value())
        return fieldsGiven ? "--fields goes only with --extract OUT" : "--extract needs --fields KEY,KEY,...";
    // Standard input may be a log being read; "./-" names a file called "-".
    if (options.limitsFile == "-") return "--limits reads a file, not standard input";
    // Without --archive, the archive-only options are refused. --station is accepted only when
    // AnyInflux reports true, and --from and --to only when AnyTimeOrderedOutput does.
    if (!options.archive) {
        for (const auto& [given, name] : {std::pair{options.stationsReportOut.has_value(), "--stations-report"},
                                           std::pair{options.satnogsDb.has_value(), "--satnogs-db"}})
            if (given) return std::string(name) + " goes only with --archive";
        // The station of a file load's inputs tags their points.
        if (stationGiven && !options.AnyInflux()) return "--station goes only with --archive or --influx";
        // A file load's range selects the lines of the outputs made in time order.
        for (const auto& [given, name] : {std::pair{options.from.has_value(), "--from"}, std::pair{options.to.has_value(), "--to"}})
            if (given && !options.AnyTimeOrderedOutput())
                return std::string(name) + " goes only with --archive, --extract or --influx";
    }
    // When both --db-url and --db-rate are given without --satnogs-db, the message names --db-url.
    if (!options.satnogsDb && (options.dbUrl || options.dbRate))
        return std::string(options.dbUrl ? "--db-url" : "--db-rate") + " goes only with --satnogs-db";
    if (options.kissTcp && options.satnogsDb) return "--kiss-tcp and --satnogs-db exclude each other";
    // The live branch returns on its own, so the --log, --once and no-input checks below it apply
    // only to runs without --kiss-tcp.
    if (options.kissTcp) {
        for (const auto& [given, name] : {std::pair{options.from.has_value(), "--from"}, std::pair{options.to.has_value(), "--to"},
                                           std::pair{options.stationsReportOut.has_value(), "--stations-report"},
                                           std::pair{options.extractOut.has_value(), "--extract"},
                                           std::pair{options.influxOut.has_value(), "--influx"},
                                           std::pair{options.influxUrl.has_value(), "--influx-url"}})
            if (given) return std::string("--kiss-tcp writes only --csv and --log, not ") + name;
        // A live run writes its CSV as records come; the other outputs and
        // the file loads belong to runs that end with their input.
        if (!options.commands.empty()) return "--kiss-tcp reads no files: drop --kiss and --satnogs";
        for (const auto& [given, name] : {std::pair{recordGiven, "--record"},
                                           std::pair{options.avrCsvOut.has_value(), "--avr-csv"},
                                           std::pair{options.tlmOut.has_value(), "--tlm"},
                                           std::pair{options.hexdumpOut.has_value(), "--hexdump"},
                                           std::pair{options.summaryOut.has_value(), "--summary"}})
            if (given) return std::string("--kiss-tcp writes only --csv, --log and --limits-report, not ") + name;
        // A "-" log is refused here rather than treated as standard output.
        if (options.logOut == "-") return "--log writes a KISS log file, not standard output";
        // --append-log or --replace-log without --log is refused. ExistingFile::Refuse is the
        // state when neither was given.
        if (!options.logOut && options.logExisting != ExistingFile::Refuse)
            return std::string(options.logExisting == ExistingFile::Append ? "--append-log" : "--replace-log") +
                   " goes only with --log";
        // --kiss-tcp on its own is enough input for a live run.
        return {};
    }
    // Reached only without --kiss-tcp, where --log and --once have no use; when both are given,
    // the message names --log.
    if (options.logOut || options.once) return std::string(options.logOut ? "--log" : "--once") + " goes only with --kiss-tcp";
    if (options.logExisting != ExistingFile::Refuse)
        return std::string(options.logExisting == ExistingFile::Append ? "--append-log" : "--replace-log") +
               " goes only with --kiss-tcp";
    // An archive alone counts as input, so "--archive DB --csv out" passes with no file lists.
    if (options.commands.empty() && !options.archive) return "no input: give --kiss FILE..., --satnogs FILE... or --kiss-tcp HOST:PORT";
    return {};
}

} // namespace

// Returns on the first problem found. Otherwise it returns Outcome's default with the filled
// Options, the open commands in argument order, each tagged with the station current when it
// opened.
ParseResult ParseOptions(const std::vector<std::string>& args) {
    // The info outcome comes back with default options and an empty error.
    if (const std::optional<ParseOutcome> info = InfoAskedFor(args)) return {*info, {}, {}};

    ParseResult result;
    Options& options = result.options;
    // Cleared before every option. options.commands grows only at --kiss or --satnogs, which
    // repoints this right after push_back, so it never points into storage freed by reallocation.
    OpenCommandArgs* openList = nullptr; // the list that plain arguments join
    bool recordGiven = false;
    bool maxRecordsGiven = false;
    // The station in force right now. It starts empty and is copied into each later command and
    // into liveStation.
    std::string station;
    bool stationGiven = false;
    bool fieldsGiven = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A plain argument is valid only while a file list is open, so "a.kiss --kiss b.kiss"
        // fails on "a.kiss".
        if (!StartsWithDashes(arg)) {
            if (openList == nullptr) return UsageError("argument outside a file list: " + arg);
            openList->files.push_back(arg);
            continue;
        }
        // A list must hold at least one file when the next option arrives: "--kiss --csv out"
        // fails with "--kiss needs at least one file".
        if (openList != nullptr && openList->files.empty()) return UsageError(MissingFilesError(*openList));
        openList = nullptr;

        // Value-less flags are handled before the value options so that they never consume the
        // next argument.
        if (arg == "--once") {
            if (options.once) return UsageError("option given twice: " + arg);
            options.once = true;
            continue;
        }
        if (arg == "--append-log" || arg == "--replace-log") {
            // A repeat of the same flag reports "given twice", while the other flag reports that
            // the two exclude each other.
            if (options.logExisting != ExistingFile::Refuse)
                return UsageError(options.logExisting == (arg == "--append-log" ? ExistingFile::Append : ExistingFile::Replace)
                                      ? "option given twice: " + arg
                                      : std::string("--append-log and --replace-log exclude each other"));
            options.logExisting = arg == "--append-log" ? ExistingFile::Append : ExistingFile::Replace;
            continue;
        }

        // --kiss and --satnogs may repeat; each opens a new command. The station is captured now,
        // so "--station A --kiss f1 --station B --kiss f2" tags f1 with A and f2 with B.
        if (arg == "--kiss" || arg == "--satnogs") {
            options.commands.push_back({arg == "--kiss" ? OpenKind::Kiss : OpenKind::Satnogs, {}, station});
            openList = &options.commands.back();
            continue;
        }

        // Each --station names the station of the inputs after it.
        if (arg == "--station") {
            // --station may repeat, so it has no duplicate check; each use only changes the
            // station for what follows.
            if (i + 1 >= args.size() || StartsWithDashes(args[i + 1])) return UsageError(arg + " needs a value");
            station = args[++i];
            stationGiven = true;
            continue;
        }
        if (arg == "--from" || arg == "--to") {
            // A reference to the bound being set, so one block serves both --from and --to.
            std::optional<std::int64_t>& bound = arg == "--from" ? options.from : options.to;
            if (bound) return UsageError("option given twice: " + arg);
            if (i + 1 >= args.size() || StartsWithDashes(args[i + 1])) return UsageError(arg + " needs a value");
            // ParseRangeBound returns nullopt for text it rejects, which also leaves the bound
            // unset.
            bound = archive::ParseRangeBound(args[++i]);
            if (!bound) return UsageError(arg + " needs a UTC time YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS, not " + args[i]);
            continue;
        }

        if (arg == "--fields") {
            if (fieldsGiven) return UsageError("option given twice: " + arg);
            if (i + 1 >= args.size() || StartsWithDashes(args[i + 1])) return UsageError(arg + " needs a value");
            // ParseFieldKeys reports errors as text; a non-empty error is passed on with a
            // "--fields: " prefix.
            FieldKeysParse keys = ParseFieldKeys(args[++i]);
            if (!keys.error.empty()) return UsageError("--fields: " + keys.error);
            options.extractFields = std::move(keys.fields);
            fieldsGiven = true;
            continue;
        }

        // Options whose value is stored as a plain string get a pointer to their field. The five
        // names excluded in the final test need parsing below, and any other name is unknown.
        std::optional<std::string>* output = nullptr;
        if (arg == "--csv") output = &options.csvOut;
        else if (arg == "--avr-csv") output = &options.avrCsvOut;
        else if (arg == "--tlm") output = &options.tlmOut;
        else if (arg == "--hexdump") output = &options.hexdumpOut;
        else if (arg == "--summary") output = &options.summaryOut;
        else if (arg == "--log") output = &options.logOut;
        else if (arg == "--limits") output = &options.limitsFile;
        else if (arg == "--limits-report") output = &options.limitsReportOut;
        else if (arg == "--archive") output = &options.archive;
        else if (arg == "--stations-report") output = &options.stationsReportOut;
        else if (arg == "--extract") output = &options.extractOut;
        else if (arg == "--influx") output = &options.influxOut;
        else if (arg == "--influx-url") output = &options.influxUrl;
        else if (arg == "--db-url") output = &options.dbUrl;
        else if (arg != "--record" && arg != "--max-records" && arg != "--kiss-tcp" && arg != "--satnogs-db" &&
                 arg != "--db-rate")
            return UsageError("unknown option: " + arg);

        // Picks the "already given" flag for this option; the last branch can only be
        // --max-records, because every other name was handled or refused above.
        const bool givenBefore = output != nullptr      ? output->has_value()
                                 : arg == "--record"    ? recordGiven
                                 : arg == "--kiss-tcp"  ? options.kissTcp.has_value()
                                 : arg == "--satnogs-db" ? options.satnogsDb.has_value()
                                 : arg == "--db-rate"   ? options.dbRate.has_value()
                                                        : maxRecordsGiven;
        if (givenBefore) return UsageError("option given twice: " + arg);
        // The value is missing when the option is last or the next argument looks like an option.
        if (i + 1 >= args.size() || StartsWithDashes(args[i + 1])) return UsageError(arg + " needs a value");
        const std::string& value = args[++i];
        if (output != nullptr) {
            *output = value;
        } else if (arg == "--kiss-tcp") {
            // The live station is the one in force at --kiss-tcp, so a --station meant for it must
            // come before it.
            options.liveStation = station;
            HostPortParse address = ParseHostPort(value);
            // ParseHostPort reports a failure with an empty address and a message.
            if (!address.address) return UsageError("--kiss-tcp: " + address.error);
            options.kissTcp = std::move(address.address);
        } else if (arg == "--satnogs-db" || arg == "--db-rate") {
            // A NORAD catalogue number; a rate of 1 to 6000 requests a minute.
            const std::optional<int> number = ParseRecordLimit(value);
            // Upper bounds: 6000 requests a minute, or 999999999 for a catalogue number.
            // "--db-rate 0" and "--db-rate 6001" both fail, and "--db-rate 6" passes.
            const int most = arg == "--db-rate" ? 6000 : 999999999;
            if (!number || *number < 1 || *number > most)
                return UsageError(arg + (arg == "--db-rate" ? " needs requests per minute, 1 to 6000, not "
                                                            : " needs a NORAD catalogue number, not ") + value);
            if (arg == "--db-rate") options.dbRate = number;
            else options.satnogsDb = number;
        } else if (arg == "--max-records") {
            // Unlike --record, 0 is accepted here; the help text gives it as no limit.
            const std::optional<int> limit = ParseRecordLimit(value);
            if (!limit) return UsageError("--max-records needs an integer of at least 0, not " + value);
            options.maxRecords = *limit;
            maxRecordsGiven = true;
        } else {
            // Only --record reaches this branch, since every other name was handled above.
            const std::optional<int> record = ParseRecordNumber(value);
            if (!record) return UsageError("--record needs an integer of at least 1, not " + value);
            options.record = record;
            recordGiven = true;
        }
    }

    // A list opened by the last argument must also have files: "--csv out --kiss" fails here.
    if (openList != nullptr && openList->files.empty()) return UsageError(MissingFilesError(*openList));
    // Per-option errors come first, so a combination error is reported only after every argument
    // parsed cleanly.
    if (std::string error = CombinationError(options, recordGiven, stationGiven, fieldsGiven); !error.empty()) return UsageError(std::move(error));
    // A live source never ends: a limit would silently end its CSV after a
    // few passes.
    if (options.kissTcp && !maxRecordsGiven) options.maxRecords = 0;
    // An archive is opened as a whole mission.
    if (options.archive && !maxRecordsGiven) options.maxRecords = 0;
    // The parsed options are returned with an empty error and the outcome the result starts with.
    return result;
}

// A fixed help text. It documents defaults and behaviour, such as the 1000-record default and the
// exit statuses, that this parser does not set itself.
std::string UsageText() {
    return "Usage: zelvora-decode [--kiss FILE... | --satnogs FILE...]... [--record N]\n"
           "                      [--max-records N]\n"
           "                      [--csv OUT] [--avr-csv OUT] [--tlm OUT] [--hexdump OUT]\n"
           "                      [--summary OUT] [--limits FILE [--limits-report OUT]]\n"
           "       zelvora-decode --kiss-tcp HOST:PORT [--csv OUT] [--log FILE] [--append-log |\n"
           "                      --replace-log] [--once]\n"
           "                      [--max-records N] [--limits FILE [--limits-report OUT]]\n"
           "       zelvora-decode --archive DB [--station NAME] [--kiss FILE... | --satnogs FILE...]...\n"
           "                      [--kiss-tcp HOST:PORT] [--from T] [--to T] [outputs]\n"
           "                      [--stations-report OUT]\n"
           "                      [--satnogs-db NORAD [--db-url BASE] [--db-rate N]]\n"
           "       zelvora-decode ... --fields KEY,KEY,... --extract OUT [--from T] [--to T]\n"
           "       zelvora-decode ... --influx OUT | --influx-url URL\n"
           "       zelvora-decode --list-fields\n"
           "\n"
           "Decodes Zelvora telemetry from KISS logs and SatNOGS CSV exports.\n"
           "\n"
           "  --kiss FILE...     open KISS logs (resets both record tables)\n"
           "  --satnogs FILE...  open SatNOGS CSV exports (AVR records are appended)\n"
           "                     FILE may be \"-\" for standard input.\n"
           "                     Each list runs to the next argument beginning with \"--\";\n"
           "                     commands run in the order given, files sorted by name.\n"
           "  --record N         record shown in the TLM report (default 1)\n"
           "  --max-records N    records kept per table (default 1000, 0 for no limit;\n"
           "                     with --kiss-tcp no limit unless given)\n"
           "  --csv OUT          write the CSV export of all records\n"
           "  --avr-csv OUT      write the CSV export of every AVR record alone\n"
           "  --tlm OUT          write the TLM report of the record shown\n"
           "  --hexdump OUT      write the hex-dump log of the KISS frames\n"
           "  --summary OUT      write the source summary of the SatNOGS files\n"
           "  --limits FILE      judge every record by the limits in FILE (TOML, one table\n"
           "                     per field key: red_low, yellow_low, yellow_high, red_high,\n"
           "                     persistence, states); the fields that left green are\n"
           "                     told on standard error, one line each\n"
           "  --limits-report OUT  write the state changes instead, one line each:\n"
           "                     time;key;from;to;value (STM32 records first, then AVR)\n"
           "                     OUT may be \"-\" for standard output; without any output\n"
           "                     option the CSV export goes to standard output\n"
           "                     (not with --archive).\n"
           "  --kiss-tcp HOST:PORT  decode live from a KISS TCP server (a TNC, a software\n"
           "                     decoder; [ADDRESS]:PORT for IPv6): the CSV header at once,\n"
           "                     then one line per STM32 record as it is made, written in\n"
           "                     place; a lost connection is tried again after 1, 2, 4 ...\n"
           "                     up to 60 s; SIGINT or SIGTERM ends the run\n"
           "  --log FILE         with --kiss-tcp: write the frames received to the KISS log\n"
           "                     FILE as they come, time-stamped by this computer's clock\n"
           "                     while the source sends no time stamps; an existing FILE is\n"
           "                     refused unless one of these says what to do with it:\n"
           "  --append-log       add this session's frames after those of FILE\n"
           "  --replace-log      empty FILE first\n"
           "  --once             with --kiss-tcp: end when the connection ends; --limits\n"
           "                     tells or writes its states when the run ends\n"
           "  --archive DB       add the inputs to the mission archive DB (created when\n"
           "                     missing), then write the outputs from its records\n"
           "                     (no record limit unless given)\n"
           "  --station NAME     the station that received the inputs after it (with\n"
           "                     --archive, or with --influx or --influx-url to tag\n"
           "                     their points)\n"
           "  --from T, --to T   only records received from T on, before T: with --archive\n"
           "                     all outputs, in a file load --extract and --influx(-url)\n"
           "                     (UTC, YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)\n"
           "  --stations-report OUT  write station;frames;first;last;only_here per station\n"
           "  --satnogs-db NORAD with --archive: fetch the satellite's frames from the SatNOGS\n"
           "                     DB into the archive, each with its station; --from, --to\n"
           "                     limit the fetch too; without --from it asks from where the\n"
           "                     last whole fetch ended. The API key comes from\n"
           "                     SATNOGS_DB_TOKEN or the file\n"
           "                     $XDG_CONFIG_HOME/zelvora/satnogs-db-token (~/.config/...),\n"
           "                     readable by its owner alone; never from the command line\n"
           "  --db-url BASE      the SatNOGS DB (default https://db.satnogs.org)\n"
           "  --db-rate N        requests per minute to it (default 6)\n"
           "  --fields KEY,KEY,...  the fields of --extract, by key (see --list-fields)\n"
           "  --extract OUT      write time;KEY;KEY... and one line per record that holds\n"
           "                     any of the fields, in reception time order\n"
           "  --influx OUT       write InfluxDB line protocol: a point per record (per\n"
           "                     reception with --archive), measurement zelvora, tags\n"
           "                     frame, source, station; fields by key, beacon; time in ns\n"
           "  --influx-url URL   send the same points to an InfluxDB server, 5,000 a\n"
           "                     request: URL http://HOST:8086/?db=DATABASE (1.x) or\n"
           "                     http://HOST:8086/?org=ORG&bucket=BUCKET (2.x); the token\n"
           "                     only from the environment variable INFLUX_TOKEN\n"
           "  --list-fields      list the fields: INDEX;KEY;CAPTION;UNIT;FRAME, one a line\n"
           "  --help             show this text\n"
           "  --version          show the version\n"
           "\n"
           "Exit status: 0 success, 1 an input unreadable, a table full, an output not\n"
           "written, the archive not opened or written, (--kiss-tcp) the server\n"
           "refused or could not be found, or (--satnogs-db) not all was fetched,\n"
           "2 usage error (also a port out of range, a --log FILE that exists, or a\n"
           "fault in the --limits FILE, told as FILE:LINE: what), 3 a field went red\n"
           "under --limits and nothing else failed.\n";
}

} // namespace zelvora::cli
