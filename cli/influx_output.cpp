/*
 * Feeds the line-protocol pieces made from the records straight into an InfluxWriter over an HTTP
 * client, then prints either the writer's error or the points and requests sent. TellInfluxCounts
 * turns the tallies of left-out data, kept per reason, into at most three messages.
 */
#include "influx_output.h"

#include <functional>

namespace zelvora::cli {

bool SendInflux(const net::InfluxTarget& target, const TelemetryState& state, const MillisRange& range,
                archive::InfluxReceptions& receptionsOf, InfluxCounts& counts, std::FILE* messages) {
    net::HttpClient client;
    net::InfluxWriter writer(client, target);
    // std::ref passes the receptions lookup by reference; counts is overwritten, so it still holds
    // the tallies when Finish fails.
    counts = WriteInfluxLines(state, range, std::ref(receptionsOf),
                              [&writer](std::string_view piece) { writer.Append(piece); });
    // Finish sends what is still pending; a failure is told once here and reported to the caller
    // as false.
    if (!writer.Finish()) {
        std::fprintf(messages, "zelvora-decode: --influx-url: %s\n", writer.Error().c_str());
        return false;
    }
    // Requests() of 1 prints "1 request", any other count "N requests".
    std::fprintf(messages, "zelvora-decode: --influx-url: %lld points written to %s in %lld request%s\n",
                 static_cast<long long>(writer.LinesWritten()), target.server.c_str(),
                 static_cast<long long>(writer.Requests()), writer.Requests() == 1 ? "" : "s");
    return true;
}

// perReception chooses whether the timeless count is worded as receptions or as records.
void TellInfluxCounts(const InfluxCounts& counts, bool perReception, std::FILE* messages) {
    // Each reason once, with its count: a long log may have thousands of them.
    if (counts.timeless != 0)
        std::fprintf(messages, "zelvora-decode: --influx: %lld %s without a reception time left out (a log without time "
                               "stamps dates its frames 1970-01-01)\n",
                     static_cast<long long>(counts.timeless), perReception ? "receptions" : "records");
    if (counts.nonFinite != 0)
        std::fprintf(messages, "zelvora-decode: --influx: %lld NaN or infinite values left out of their points "
                               "(InfluxDB takes none)\n",
                     static_cast<long long>(counts.nonFinite));
    if (counts.withoutField != 0)
        std::fprintf(messages, "zelvora-decode: --influx: %lld points left out: none of their values was a number\n",
                     static_cast<long long>(counts.withoutField));
}

} // namespace zelvora::cli
