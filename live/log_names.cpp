#include "live/log_names.h"

#include <sys/stat.h>

#include <cstdint>

namespace zelvora {

namespace {

bool NameTaken(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

std::string FreeLogName(const std::string& path) {
    const std::size_t nameStart = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= nameStart) dot = path.size();
    std::string stem = path.substr(0, dot);
    const std::string extension = path.substr(dot);

    // "live-2" counts on only as the second of "live": a date at the end of
    // a name ("pass-2020-07-21") is no count.
    std::uint64_t next = 2;
    const std::size_t dash = stem.rfind('-');
    if (dash != std::string::npos && dash > nameStart && dash + 1 < stem.size() && stem.size() - dash <= 10 &&
        stem.find_first_not_of("0123456789", dash + 1) == std::string::npos &&
        NameTaken(stem.substr(0, dash) + extension)) {
        next = std::stoull(stem.substr(dash + 1)) + 1;
        stem.resize(dash);
    }
    while (true) {
        std::string candidate = stem + '-' + std::to_string(next) + extension;
        if (!NameTaken(candidate)) return candidate;
        ++next;
    }
}

} // namespace zelvora
