// Where an export goes while it is made: a file being written, standard
// output, or a string for the callers that want the whole text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zelvora {

using ByteSink = std::function<void(std::string_view)>;

// Collects an export's lines and hands them to the sink in pieces of about
// kBytes, so that an export of any length takes a bounded buffer. The
// maker calls Flush once after its last line.
class SinkBuffer {
public:
    static constexpr std::size_t kBytes = std::size_t{256} << 10;

    // The buffer grows as lines come (a few doublings up to kBytes, once per
    // export): a quarter of a megabyte taken up front for an export of a few
    // records costs more than the export itself.
    explicit SinkBuffer(const ByteSink& sink) : sink_(sink) {}
    SinkBuffer(const SinkBuffer&) = delete;
    SinkBuffer& operator=(const SinkBuffer&) = delete;

    // The buffer itself, appended to directly; call LineDone after each line.
    std::string& text() { return text_; }
    void LineDone() {
        if (text_.size() >= kBytes) Flush();
    }
    void Flush() {
        if (!text_.empty()) sink_(text_);
        text_.clear();
    }

private:
    const ByteSink& sink_;
    std::string text_;
};

} // namespace zelvora
