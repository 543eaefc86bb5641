// InfluxDB line protocol: one point per reception of a record, for a team's
// time-series database and its dashboards.
//
//   zelvora,frame=stm,source=kiss,station=OK0ZV id=2020,config=3,... 1595324472333000000
//
// Measurement "zelvora"; tags frame (stm, avr), source (kiss, satnogs, live,
// satnogs-db) and station where one is known; one float field per numeric
// field, named by its key, and the AVR beacon text as the string field
// "beacon"; the reception time in nanoseconds. Lines end LF.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/telemetry_state.h"
#include "export/byte_sink.h"
#include "export/record_order.h"

namespace zelvora {

inline constexpr std::string_view kInfluxMeasurement = "zelvora";

// Escapes as the line protocol reference asks, appended to out. Line protocol
// cannot carry a line feed or a carriage return in any of these, nor a tag or
// key that ends with a backslash: each becomes U+FFFD. A backslash before a
// character that is escaped is doubled, so the point still parses.
// Measurements: commas and spaces.
void AppendInfluxMeasurement(std::string_view text, std::string& out);
// Tag keys, tag values and field keys: commas, equals signs and spaces.
void AppendInfluxKey(std::string_view text, std::string& out);
// A string field value, quotes included: double quotes and backslashes.
// The text is ISO-8859-1 (a beacon's bytes) and is written as UTF-8.
void AppendInfluxString(std::string_view latin1, std::string& out);

// One reception of a record: when (milliseconds since 1970; nullopt when it
// has no reception time), how it came and, when known, by which station.
struct InfluxReception {
    std::optional<std::int64_t> millis;
    std::string_view source;  // "kiss", "satnogs", "live", "satnogs-db"
    std::string_view station; // empty: no station known (no tag)
};

// The time a point can take from a record's reception time: none when the
// time cannot be read, is 1970-01-01 00:00:00.000 (what a log without time
// stamps gives) or lies beyond the nanosecond range of line protocol.
std::optional<std::int64_t> InfluxMillisOf(std::optional<std::int64_t> millis);

struct InfluxCounts {
    std::int64_t points = 0;       // lines written
    std::int64_t nonFinite = 0;    // NaN or infinite values left out of their points
    std::int64_t timeless = 0;     // receptions left out for want of a reception time
    std::int64_t withoutField = 0; // points left out because no field was left
    InfluxCounts& operator+=(const InfluxCounts& other);
};

// The point of a record at one reception, appended to out; false (nothing
// appended, the reason counted) when it is left out.
bool AppendInfluxPoint(FrameKind kind, const TelemetryRecord& record, const InfluxReception& reception,
                       InfluxCounts& counts, std::string& out);

// The receptions of a record; filled into the vector given (emptied first).
using ReceptionsOfRecord = std::function<void(RecordRef, std::vector<InfluxReception>&)>;

// The points of every record within range, records in reception time order
// and each record's receptions in the order given; a reception outside range
// is left out. Handed to the sink in pieces of whole lines, of bounded size.
InfluxCounts WriteInfluxLines(const TelemetryState& state, const MillisRange& range,
                              const ReceptionsOfRecord& receptionsOf, const ByteSink& sink);

// Where the records of file loads came from: each open command names its
// source kind (and station) before its load; a record then has one
// reception, at its own time, from the command that made it.
class LoadSources {
public:
    // Called after the command emptied its tables and before it loads: the
    // records it adds to each table are this source's.
    void CommandStarts(const TelemetryState& state, std::string source, std::string station);
    void ReceptionsOf(const TelemetryState& state, RecordRef record, std::vector<InfluxReception>& out) const;

private:
    struct Run {
        int first; // the first record of the run
        std::string source;
        std::string station;
    };
    std::vector<Run> runs_[2]; // STM32, AVR; by first record
};

} // namespace zelvora
