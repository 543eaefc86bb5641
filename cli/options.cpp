#include "options.h"

#include "core/telemetry_state.h"

namespace zelvora::cli {

namespace {

bool StartsWithDashes(const std::string& arg) { return arg.size() >= 2 && arg[0] == '-' && arg[1] == '-'; }

// Decimal digits only; values beyond int saturate (they show the last record anyway).
std::optional<int> ParseRecordNumber(const std::string& text) {
    const std::optional<int> value = ParseRecordLimit(text);
    if (!value || *value < 1) return std::nullopt;
    return value;
}

ParseResult UsageError(std::string message) {
    ParseResult result;
    result.outcome = ParseOutcome::UsageError;
    result.error = std::move(message);
    return result;
}

} // namespace

ParseResult ParseOptions(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--help") return {ParseOutcome::Help, {}, {}};
        if (arg == "--version") return {ParseOutcome::Version, {}, {}};
    }

    ParseResult result;
    Options& options = result.options;
    OpenCommandArgs* openList = nullptr; // the list that plain arguments join
    bool recordGiven = false;
    bool maxRecordsGiven = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!StartsWithDashes(arg)) {
            if (openList == nullptr) return UsageError("argument outside a file list: " + arg);
            openList->files.push_back(arg);
            continue;
        }
        if (openList != nullptr && openList->files.empty())
            return UsageError(std::string(openList->kind == OpenKind::Kiss ? "--kiss" : "--satnogs") +
                              " needs at least one file");
        openList = nullptr;

        if (arg == "--kiss" || arg == "--satnogs") {
            options.commands.push_back({arg == "--kiss" ? OpenKind::Kiss : OpenKind::Satnogs, {}});
            openList = &options.commands.back();
            continue;
        }

        std::optional<std::string>* output = nullptr;
        if (arg == "--csv") output = &options.csvOut;
        else if (arg == "--avr-csv") output = &options.avrCsvOut;
        else if (arg == "--tlm") output = &options.tlmOut;
        else if (arg == "--hexdump") output = &options.hexdumpOut;
        else if (arg == "--summary") output = &options.summaryOut;
        else if (arg != "--record" && arg != "--max-records") return UsageError("unknown option: " + arg);

        const bool givenBefore = output != nullptr ? output->has_value()
                                 : arg == "--record" ? recordGiven
                                                     : maxRecordsGiven;
        if (givenBefore) return UsageError("option given twice: " + arg);
        if (i + 1 >= args.size() || StartsWithDashes(args[i + 1])) return UsageError(arg + " needs a value");
        const std::string& value = args[++i];
        if (output != nullptr) {
            *output = value;
        } else if (arg == "--max-records") {
            const std::optional<int> limit = ParseRecordLimit(value);
            if (!limit) return UsageError("--max-records needs an integer of at least 0, not " + value);
            options.maxRecords = *limit;
            maxRecordsGiven = true;
        } else {
            const std::optional<int> record = ParseRecordNumber(value);
            if (!record) return UsageError("--record needs an integer of at least 1, not " + value);
            options.record = record;
            recordGiven = true;
        }
    }

    if (openList != nullptr && openList->files.empty())
        return UsageError(std::string(openList->kind == OpenKind::Kiss ? "--kiss" : "--satnogs") +
                          " needs at least one file");
    if (options.commands.empty()) return UsageError("no input: give --kiss FILE... or --satnogs FILE...");
    return result;
}

std::string UsageText() {
    return "Usage: zelvora-decode [--kiss FILE... | --satnogs FILE...]... [--record N]\n"
           "                      [--max-records N]\n"
           "                      [--csv OUT] [--avr-csv OUT] [--tlm OUT] [--hexdump OUT]\n"
           "                      [--summary OUT]\n"
           "\n"
           "Decodes Zelvora telemetry from KISS logs and SatNOGS CSV exports.\n"
           "\n"
           "  --kiss FILE...     open KISS logs (resets both record tables)\n"
           "  --satnogs FILE...  open SatNOGS CSV exports (AVR records are appended)\n"
           "                     FILE may be \"-\" for standard input.\n"
           "                     Each list runs to the next argument beginning with \"--\";\n"
           "                     commands run in the order given, files sorted by name.\n"
           "  --record N         record shown in the TLM report (default 1)\n"
           "  --max-records N    records kept per table (default 1000, 0 for no limit)\n"
           "  --csv OUT          write the CSV export of all records\n"
           "  --avr-csv OUT      write the CSV export of every AVR record alone\n"
           "  --tlm OUT          write the TLM report of the record shown\n"
           "  --hexdump OUT      write the hex-dump log of the KISS frames\n"
           "  --summary OUT      write the source summary of the SatNOGS files\n"
           "                     OUT may be \"-\" for standard output; without any output\n"
           "                     option the CSV export goes to standard output.\n"
           "  --help             show this text\n"
           "  --version          show the version\n"
           "\n"
           "Exit status: 0 success, 1 an input unreadable, a table full or an output\n"
           "not written, 2 usage error.\n";
}

} // namespace zelvora::cli
