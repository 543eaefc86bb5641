// Writes an export so that a failure never leaves a truncated file in place
// of an older one: regular files and new names are written to a temporary
// file beside the target and renamed over it; other targets (/dev/null, a
// pipe) are written directly.
#pragma once

#include <string>
#include <string_view>

namespace zelvora {

struct WriteResult {
    bool ok = false;
    std::string error;  // a message for the user when !ok, naming the path
    std::string reason; // the cause alone ("Permission denied"), for a front end that names the path itself
};

// The low-level write, replaceable by tests to inject failures (ENOSPC).
using WriteFn = long (*)(int fd, const void* data, unsigned long size);

WriteResult WriteFileReplacing(const std::string& path, std::string_view bytes, WriteFn writeFn = nullptr);

} // namespace zelvora
