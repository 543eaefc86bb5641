#include "kiss_reader.h"

#include "file_bytes.h"
#include "kiss_stream_reader.h"

namespace zelvora {

void ReadKissBytes(TelemetryState& state, const std::uint8_t* data, std::size_t size, ReaderEvents& events) {
    events.BusyBegins();
    KissStreamReader reader(state, events);
    reader.Feed(data, size);
    reader.Finish();
    events.BusyEnds();
    events.FileDone();
}

void ReadKissLog(TelemetryState& state, const std::string& path, ReaderEvents& events) {
    // Busy from the start: reading a large log takes a while too.
    events.BusyBegins();
    KissStreamReader reader(state, events);
    FileBytes file;
    if (file.Open(path)) {
        reader.Feed(file.data(), file.size());
    } else {
        // An unreadable input is read as an empty one.
        events.InputUnreadable(path, file.error());
    }
    reader.Finish();
    events.BusyEnds();
    events.FileDone();
}

} // namespace zelvora
