// Splits an export's bytes at CR LF, for tests that look at single lines.
#pragma once

#include <string>
#include <vector>

namespace zelvora::testing {

// The lines without their CR LF; an unterminated rest comes last as it is,
// so a missing line end shows in the comparison.
inline std::vector<std::string> CrLfLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

} // namespace zelvora::testing
