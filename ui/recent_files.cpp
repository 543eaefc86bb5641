#include "recent_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/input_blocks.h"
#include "export/file_writer.h"
#include "qt_text.h"

namespace zelvora {
namespace {

constexpr std::string_view kKissTag = "KISS ";
constexpr std::string_view kSatnogsTag = "SATNOGS ";

// What the readers could open: not a name that is gone, a folder or a file
// without read permission. Opened without waiting, so a FIFO with no writer
// does not hold the window.
bool CanBeRead(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    const bool readable = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    ::close(fd);
    return readable;
}

} // namespace

std::string RecentFilesText(const std::vector<RecentFile>& files) {
    std::string text;
    for (const RecentFile& file : files) {
        text += file.kind == OpenKind::Kiss ? kKissTag : kSatnogsTag;
        text += file.path + "\r\n";
    }
    return text;
}

std::vector<RecentFile> ParseRecentFiles(std::string_view text) {
    std::vector<RecentFile> files;
    std::size_t start = 0;
    while (start < text.size() && files.size() < kRecentFileCount) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        RecentFile file;
        if (line.starts_with(kKissTag)) {
            file.kind = OpenKind::Kiss;
            file.path = line.substr(kKissTag.size());
        } else if (line.starts_with(kSatnogsTag)) {
            file.kind = OpenKind::Satnogs;
            file.path = line.substr(kSatnogsTag.size());
        }
        if (!file.path.empty()) files.push_back(std::move(file));
    }
    return files;
}

RecentFiles::RecentFiles(std::string listPath) : listPath_(std::move(listPath)) {
    QFile file(PathText(listPath_));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray text = file.readAll();
    files_ = ParseRecentFiles(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

void RecentFiles::Add(OpenKind kind, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        // A name holding a line end cannot be one line of the list; standard
        // input is no file to open again.
        if (path.empty() || path == kStandardInputName || path.find_first_of("\r\n") != std::string::npos) continue;
        RecentFile file{kind, PathBytes(QFileInfo(PathText(path)).absoluteFilePath())};
        std::erase_if(files_, [&](const RecentFile& old) { return old.path == file.path; });
        if (CanBeRead(file.path)) files_.insert(files_.begin(), std::move(file));
    }
    if (files_.size() > kRecentFileCount) files_.resize(kRecentFileCount);
    QDir().mkpath(QFileInfo(PathText(listPath_)).absolutePath());
    WriteFileReplacing(listPath_, RecentFilesText(files_));
}

} // namespace zelvora
