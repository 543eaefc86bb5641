// Writing the decoder's outputs: each whole, to a file or to standard output,
// never onto a file that was read as input.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora::cli {

struct Output {
    std::string what;   // "CSV", "TLM report", ... for messages
    std::string target; // a path, or "-" for standard output
    std::string_view bytes;
};

// Writes the outputs in the given order. A target that isInput names is
// refused; a failure is reported on messages and the other outputs are still
// written. Returns false when any output was not written.
bool WriteOutputs(const std::vector<Output>& outputs, const std::function<bool(const std::string&)>& isInput,
                  std::FILE* messages);

} // namespace zelvora::cli
