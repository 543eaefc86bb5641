// The files opened lately, newest first, each with the command that opened
// it, kept across runs in the file "recent-files" beside the conf.ini in use.
// A file of its own rather than keys in conf.ini: conf.ini holds one value a
// key (its last line wins) and the user edits it by hand, while this list
// changes with every load and is rewritten whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "intake/open_command.h"

namespace zelvora {

inline constexpr std::size_t kRecentFileCount = 10;

struct RecentFile {
    OpenKind kind = OpenKind::Kiss;
    std::string path; // absolute, file-system bytes
    bool operator==(const RecentFile&) const = default;
};

// One line a file, "KISS <path>" or "SATNOGS <path>", lines ending CR LF.
std::string RecentFilesText(const std::vector<RecentFile>& files);
// Reads that text back (LF or CR LF endings); unknown or empty lines are
// skipped, at most kRecentFileCount files are kept.
std::vector<RecentFile> ParseRecentFiles(std::string_view text);

class RecentFiles {
public:
    // Reads the list from `listPath`; a missing or unreadable file gives an
    // empty list.
    explicit RecentFiles(std::string listPath);

    const std::vector<RecentFile>& Files() const { return files_; }
    // `paths` were opened, in this order, by `kind`: each moves to the top
    // (once, with this command), the oldest beyond ten fall off, and the list
    // is written. A path that cannot be read (gone, a folder, no permission)
    // is not added, and leaves the list when it was in it. A list that cannot
    // be written stays in this run only.
    void Add(OpenKind kind, const std::vector<std::string>& paths);

private:
    std::string listPath_;
    std::vector<RecentFile> files_;
};

} // namespace zelvora
