// Command-line options of zelvora-decode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/telemetry_state.h"
#include "export/record_order.h"
#include "export/appending_file.h"
#include "intake/open_command.h"
#include "live/host_port.h"

namespace zelvora::cli {

// One --kiss or --satnogs: an open command whose dialog selection is files.
struct OpenCommandArgs {
    OpenKind kind = OpenKind::Kiss;
    std::vector<std::string> files;
    std::string station; // --station in force (with --archive); empty for none
};

struct Options {
    std::vector<OpenCommandArgs> commands;
    std::optional<int> record; // --record N, N >= 1
    // --max-records N: records per table, 0 for no limit (a live run's default)
    int maxRecords = kTableCapacity;
    std::optional<std::string> csvOut;
    std::optional<std::string> avrCsvOut;
    std::optional<std::string> tlmOut;
    std::optional<std::string> hexdumpOut;
    std::optional<std::string> summaryOut;
    std::optional<std::string> limitsFile;      // --limits FILE: the fields' normal ranges
    std::optional<std::string> limitsReportOut; // --limits-report OUT: the state changes
    // --kiss-tcp HOST:PORT: live decoding from a KISS TCP source instead of files.
    std::optional<HostPort> kissTcp;
    std::optional<std::string> logOut; // --log FILE: the live session's KISS log
    // An existing log FILE is refused unless --append-log or --replace-log says what to do.
    ExistingFile logExisting = ExistingFile::Refuse;
    bool once = false;                 // --once: end when the connection ends, no reconnecting
    // --archive DB: the inputs are added to the mission archive, the outputs made from it.
    std::optional<std::string> archive;
    std::string liveStation; // --station in force at --kiss-tcp
    std::optional<std::int64_t> from; // --from, --to: milliseconds since 1970 (UTC)
    std::optional<std::int64_t> to;
    std::optional<std::string> stationsReportOut;
    // --fields KEY,... --extract OUT: the chosen fields, one line per record in time order.
    std::vector<int> extractFields; // field indices, in the order given
    std::optional<std::string> extractOut;
    std::optional<std::string> influxOut; // --influx OUT: InfluxDB line protocol, a point per reception
    std::optional<std::string> influxUrl; // --influx-url URL: the same points sent to a server
    // --satnogs-db NORAD (with --archive): the satellite's frames fetched from the SatNOGS DB.
    std::optional<std::int64_t> satnogsDb;
    std::optional<std::string> dbUrl; // --db-url BASE
    std::optional<int> dbRate;        // --db-rate N: requests per minute

    bool AnyOutput() const {
        return csvOut || avrCsvOut || tlmOut || hexdumpOut || summaryOut || limitsReportOut || stationsReportOut ||
               extractOut || influxOut || influxUrl;
    }
    bool AnyInflux() const { return influxOut || influxUrl; }
    // The outputs made from the records in reception time order, which --from and --to select in a file load too.
    bool AnyTimeOrderedOutput() const { return extractOut || AnyInflux(); }
};

// The range --from and --to give (open ends when not given).
inline MillisRange RangeOf(const Options& options) { return {options.from, options.to}; }

enum class ParseOutcome { Run, Help, Version, ListFields, UsageError };

struct ParseResult {
    ParseOutcome outcome = ParseOutcome::Run;
    Options options;
    std::string error; // for UsageError: what was wrong, one line
};

// Parses argv[1..]. A file list runs to the next argument that begins with
// "--". --help, --version or --list-fields anywhere wins over everything
// else, in that order.
ParseResult ParseOptions(const std::vector<std::string>& args);

// The usage text (ends with a line feed).
std::string UsageText();

} // namespace zelvora::cli
