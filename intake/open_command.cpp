#include "intake/open_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/input_blocks.h"
#include "core/kiss_reader.h"
#include "intake/satnogs_reader.h"

namespace zelvora {
namespace {

unsigned char FoldAsciiCase(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Byte-by-byte order with ASCII letters folded to lower case; bytes above
// 127 compare by value, so the order does not depend on the locale.
bool FoldedLess(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = FoldAsciiCase(static_cast<unsigned char>(a[i]));
        const unsigned char y = FoldAsciiCase(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

} // namespace

void ResetCountsForOpen(TelemetryState& state, OpenKind kind) {
    state.EmptyTable(FrameKind::Stm);
    if (kind == OpenKind::Kiss) state.EmptyTable(FrameKind::Avr);
}

void SortFileList(std::vector<std::string>& paths) {
    std::stable_sort(paths.begin(), paths.end(), FoldedLess);
}

std::vector<std::string> SplitSelectionText(const std::string& selection) {
    const std::size_t firstNul = selection.find('\0');
    if (firstNul == std::string::npos) return {selection};
    // folder NUL name NUL name ...: every piece after the folder is a name,
    // joined to the folder with one "/" whatever the folder ends with.
    const std::string folder = selection.substr(0, firstNul);
    std::vector<std::string> paths;
    std::size_t start = firstNul + 1;
    while (true) {
        std::size_t end = selection.find('\0', start);
        if (end == std::string::npos) end = selection.size();
        paths.push_back(folder + "/" + selection.substr(start, end - start));
        if (end == selection.size()) break;
        start = end + 1;
    }
    return paths;
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat info {};
    // "-" reads standard input: a file redirected there is an input too.
    const int result = path == kStandardInputName ? ::fstat(STDIN_FILENO, &info) : ::stat(path.c_str(), &info);
    if (result != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

bool LoadSession::IsInputFile(const std::string& path) const {
    const auto identity = IdentityOf(path);
    return identity && std::find(inputsRead_.begin(), inputsRead_.end(), *identity) != inputsRead_.end();
}

void LoadSession::SetFileList(std::vector<std::string> paths, OpenKind kind) {
    SortFileList(paths);
    fileList_ = std::move(paths);
    fileListKind_ = kind;
}

void LoadSession::KeepFromExports(const std::string& path) {
    if (const auto identity = IdentityOf(path)) {
        if (std::find(inputsRead_.begin(), inputsRead_.end(), *identity) == inputsRead_.end())
            inputsRead_.push_back(*identity);
    }
}

bool LoadSession::LoadList(TelemetryState& state, ReaderEvents& events,
                           const std::function<bool(const std::string&)>& beforeFile) {
    return ForEachFile(beforeFile, [&](OpenKind kind, const std::string& path) {
        if (kind == OpenKind::Kiss) {
            ReadKissLog(state, path, events);
        } else {
            ReadSatnogsCsv(state, path, events);
        }
    });
}

bool LoadSession::ForEachFile(const std::function<bool(const std::string&)>& beforeFile, const FileReading& readFile) {
    // beforeFile lets pending events run, and one of them may start another
    // command that replaces the list: this load goes on with its own copy.
    const std::vector<std::string> entries = fileList_;
    const OpenKind kind = fileListKind_;
    for (const std::string& entry : entries) {
        currentInputPath_ = entry;
        if (beforeFile && !beforeFile(entry)) return false;
        KeepFromExports(entry);
        readFile(kind, entry);
    }
    return true;
}

} // namespace zelvora
