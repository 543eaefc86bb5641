#include "kiss_reader.h"

#include "input_blocks.h"
#include "kiss_stream_reader.h"

namespace zelvora {

void ReadKissBytes(TelemetryState& state, const std::uint8_t* data, std::size_t size, ReaderEvents& events) {
    events.BusyBegins();
    KissStreamReader reader(state, events);
    reader.Feed(data, size);
    events.BytesRead(static_cast<std::int64_t>(size));
    reader.Finish();
    events.BusyEnds();
    events.FileDone();
}

void ReadKissLog(TelemetryState& state, const std::string& path, ReaderEvents& events) {
    // Busy from the start: reading a large log takes a while too.
    events.BusyBegins();
    KissStreamReader reader(state, events);
    InputBlocks input;
    if (input.Open(path, events.StopDescriptor())) {
        for (auto block = input.Next(); !block.empty(); block = input.Next()) {
            reader.Feed(block.data(), block.size());
            events.BytesRead(static_cast<std::int64_t>(block.size()));
            if (reader.Stopped()) break;
            if (!input.MoreReady()) events.InputWaits();
        }
    }
    // An unreadable input is read as an empty one; one that fails part-way
    // keeps what was read before.
    if (!input.error().empty()) events.InputUnreadable(path, input.error());
    if (input.Shrank()) events.InputShrank(path, input.SizeWhenOpened(), input.BytesRead());
    // A stop that woke the wait for more bytes leaves the frame they would
    // have closed unhandled, as a stop between frames does.
    if (input.Stopped()) reader.DropOpenFrame();
    reader.Finish();
    events.BusyEnds();
    events.FileDone();
}

} // namespace zelvora
