/*
 * Builds InfluxDB line-protocol points from telemetry records. WriteInfluxLines walks the records
 * in time order and asks the ReceptionsOfRecord callback for each record's receptions. For each
 * reception, AppendInfluxPoint appends one line to a SinkBuffer, and every point or value left out
 * is counted in InfluxCounts. The escaping helpers keep measurements, tags, keys and the beacon
 * string parseable, and InfluxMillisOf decides which reception times a point may carry.
 * LoadSources keeps, per table, runs of record numbers opened by one command, so ReceptionsOf can
 * name each record's source and station.
 */
#include "export/influx_lines.h"

#include <charconv>
#include <cmath>

#include "core/field_table.h"

namespace zelvora {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD in UTF-8
// Nanoseconds since 1970 in 64 bits reach 1677-09-21 to 2262-04-11.
constexpr std::int64_t kNanosPerMilli = 1000000;
// The largest millisecond count whose nanosecond value still fits in int64; -kLastMillis serves as
// the lower bound, so the multiplication in AppendInfluxPoint cannot overflow.
constexpr std::int64_t kLastMillis = INT64_MAX / kNanosPerMilli;

// Escapes each character of `special` with a backslash. A backslash before
// one of them is doubled so that it does not escape it (InfluxDB 1.x then
// keeps both); one at the end would escape the separator after the text,
// and no form of it parses there: it becomes U+FFFD.
void AppendEscaped(std::string_view text, std::string_view special, std::string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Checked before the backslash case, so text[i + 1] below is always in range: "a\" becomes
        // "a" followed by U+FFFD.
        if (c == '\n' || c == '\r' || (c == '\\' && i + 1 == text.size())) {
            out += kReplacement;
            continue;
        }
        if (c == '\\') {
            // With special ", ", the text a\,b becomes a\\\,b: the backslash before ',' is
            // doubled, then ',' gets its own escape. A backslash before an ordinary character
            // stays single.
            out += special.find(text[i + 1]) != std::string_view::npos ? "\\\\" : "\\";
            continue;
        }
        if (special.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
}

void AppendFloat(double value, std::string& out) {
    // Room enough for the shortest form of any double, so to_chars does not run out of space here.
    char text[32];
    // Shortest form that reads back as the same double; "." whatever the locale.
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

} // namespace

void AppendInfluxMeasurement(std::string_view text, std::string& out) { AppendEscaped(text, ", ", out); }

void AppendInfluxKey(std::string_view text, std::string& out) { AppendEscaped(text, ",= ", out); }

void AppendInfluxString(std::string_view latin1, std::string& out) {
    out += '"';
    for (const char c : latin1) {
        // Taken unsigned so that bytes from 0x80 up compare as large values rather than as
        // negative chars.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n' || c == '\r') {
            out += kReplacement;
        } else if (byte >= 0x80) {
            // ISO-8859-1 is the first 256 code points: two bytes each in UTF-8.
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        } else {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
    }
    out += '"';
}

std::optional<std::int64_t> InfluxMillisOf(std::optional<std::int64_t> millis) {
    // A zero time counts as a log without time stamps; the bounds keep the nanosecond product
    // within int64.
    if (!millis || *millis == 0 || *millis > kLastMillis || *millis < -kLastMillis) return std::nullopt;
    return millis;
}

InfluxCounts& InfluxCounts::operator+=(const InfluxCounts& other) {
    points += other.points;
    nonFinite += other.nonFinite;
    timeless += other.timeless;
    withoutField += other.withoutField;
    return *this;
}

bool AppendInfluxPoint(FrameKind kind, const TelemetryRecord& record, const InfluxReception& reception,
                       InfluxCounts& counts, std::string& out) {
    const std::optional<std::int64_t> millis = InfluxMillisOf(reception.millis);
    if (!millis) {
        ++counts.timeless;
        return false;
    }
    // Remembered so that a point left without any field can be cut off whole, leaving out as it
    // was.
    const std::size_t start = out.size();
    AppendInfluxMeasurement(kInfluxMeasurement, out);
    out += ",frame=";
    out += FrameKeyOf(kind);
    if (!reception.source.empty()) {
        out += ",source=";
        AppendInfluxKey(reception.source, out);
    }
    if (!reception.station.empty()) {
        out += ",station=";
        AppendInfluxKey(reception.station, out);
    }
    // A space before the first field and a comma before each later one; a space still here after
    // the fields means none was written.
    char separator = ' ';
    for (const FieldSpec& field : kFields) {
        if (field.source != kind) continue;
        const double value = record.values[static_cast<std::size_t>(field.index)];
        // InfluxDB takes no NaN or infinity: the point goes without that field.
        if (!std::isfinite(value)) {
            ++counts.nonFinite;
            continue;
        }
        out += separator;
        separator = ',';
        AppendInfluxKey(field.key, out);
        out += '=';
        AppendFloat(value, out);
    }
    // An AVR point always gets the beacon field, even for empty text, so it is never dropped for
    // want of a field.
    if (kind == FrameKind::Avr) {
        out += separator;
        separator = ',';
        out += "beacon=";
        AppendInfluxString(record.beaconText, out);
    }
    if (separator == ' ') {
        out.resize(start);
        ++counts.withoutField;
        return false;
    }
    out += ' ';
    // Room for any int64 in decimal with its sign.
    char nanos[24];
    const auto result = std::to_chars(nanos, nanos + sizeof nanos, *millis * kNanosPerMilli);
    out.append(nanos, result.ptr);
    out += '\n';
    ++counts.points;
    return true;
}

InfluxCounts WriteInfluxLines(const TelemetryState& state, const MillisRange& range,
                              const ReceptionsOfRecord& receptionsOf, const ByteSink& sink) {
    InfluxCounts counts;
    SinkBuffer buffer(sink);
    // Reused for every record; the callback empties it before filling.
    std::vector<InfluxReception> receptions;
    for (const RecordRef ref : RecordsInTimeOrder(state, range)) {
        receptionsOf(ref, receptions);
        const TelemetryRecord& record = state.Record(ref.kind, ref.n);
        for (const InfluxReception& reception : receptions) {
            // A record within range may still have receptions outside it, so each reception is
            // checked on its own.
            if (!range.Contains(reception.millis)) continue;
            // LineDone only after a point was appended, since a refused point leaves the text
            // unchanged.
            if (AppendInfluxPoint(ref.kind, record, reception, counts, buffer.text())) buffer.LineDone();
        }
    }
    buffer.Flush();
    return counts;
}

void LoadSources::CommandStarts(const TelemetryState& state, std::string source, std::string station) {
    for (const FrameKind kind : {FrameKind::Stm, FrameKind::Avr}) {
        std::vector<Run>& runs = runs_[kind == FrameKind::Stm ? 0 : 1];
        const int count = state.Count(kind);
        // An emptied table starts afresh; a kept one goes on after its records.
        if (count == 0) runs.clear();
        // The first record this command will add: a table holding 10 records starts the run at 11.
        runs.push_back({count + 1, source, station});
    }
}

void LoadSources::ReceptionsOf(const TelemetryState& state, RecordRef record, std::vector<InfluxReception>& out) const {
    out.clear();
    const std::vector<Run>& runs = runs_[record.kind == FrameKind::Stm ? 0 : 1];
    const Run* run = nullptr;
    // Searches from the newest run back to the last one starting at or before record n; a record
    // before every run gets an empty source and station.
    for (auto it = runs.rbegin(); it != runs.rend() && run == nullptr; ++it)
        if (it->first <= record.n) run = &*it;
    // Record numbers start at 1, the times vector at 0.
    const ReceptionTime time = state.Table(record.kind).Times()[static_cast<std::size_t>(record.n - 1)];
    out.push_back({time.Readable() ? std::optional<std::int64_t>(time.Millis()) : std::nullopt,
                   run != nullptr ? std::string_view(run->source) : std::string_view(),
                   run != nullptr ? std::string_view(run->station) : std::string_view()});
}

} // namespace zelvora
