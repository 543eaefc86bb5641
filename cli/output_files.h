// Writing the decoder's outputs to files or to standard output, never onto a
// file that was read as input; an output streamed while it was made is
// committed (or dropped) here, in its turn.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "export/file_writer.h"

namespace zelvora::cli {

struct Output {
    std::string what;   // "CSV", "TLM report", ... for messages
    std::string target; // a path, or "-" for standard output
    std::string_view bytes;
    // Set when the output was written while it was made: only the commit
    // (the rename over the target) is left, and bytes is unused.
    StreamedFile* streamed = nullptr;
};

// Writes the outputs in the given order. A target that isInput names is
// refused; a failure is reported on messages and the other outputs are still
// written. Returns false when any output was not written.
bool WriteOutputs(const std::vector<Output>& outputs, const std::function<bool(const std::string&)>& isInput,
                  std::FILE* messages);

} // namespace zelvora::cli
