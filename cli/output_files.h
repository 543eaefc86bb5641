// Writing the decoder's outputs to files or to standard output, never onto a
// file that was read as input; an output streamed while it was made is
// committed (or dropped) here, in its turn.
#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "export/byte_sink.h"
#include "export/file_writer.h"

namespace zelvora::cli {

// Standard output written while an output is made, in blocks of at most
// StreamedFile::kBlockBytes; after the first failure (a closed pipe) the rest
// is dropped, and Finish tells why.
class StdoutStream {
public:
    void Append(std::string_view bytes);
    // Writes what is left; false with error set when any write failed.
    bool Finish(std::string& error);
    // Writes what is pending now (a follower waits for it).
    void WriteOut() { Flush(); }
    // True once a write failed; may be asked from any thread.
    bool Failed() const { return failed_.load(std::memory_order_relaxed); }

private:
    void Flush();
    std::string pending_;
    std::string error_;
    std::atomic<bool> failed_{false};
};

struct Output {
    std::string what;   // "CSV", "TLM report", ... for messages
    std::string target; // a path, or "-" for standard output
    std::string_view bytes = {};
    // Set when the output was written while it was made: only the commit
    // (the rename over the target) is left, and bytes is unused.
    StreamedFile* streamed = nullptr;
    // The same for standard output (target "-"), which then only needs the last block.
    StdoutStream* streamedStdout = nullptr;
    // Set when the output is made as it is written: it hands its bytes to the
    // sink in bounded pieces, and bytes is unused.
    std::function<void(const ByteSink&)> produce = {};
};

// Writes the outputs in the given order. A target that isInput names is
// refused; a failure is reported on messages and the other outputs are still
// written. Returns false when any output was not written.
bool WriteOutputs(const std::vector<Output>& outputs, const std::function<bool(const std::string&)>& isInput,
                  std::FILE* messages);

} // namespace zelvora::cli
