#include "last_folder.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "core/conf_ini.h"
#include "export/file_writer.h"
#include "qt_text.h"

namespace zelvora {
namespace {

constexpr std::string_view kKey = "LAST_FOLDER";

// The absolute folder: a file named on the command line may be relative to
// a working folder that the next run does not share.
std::string FolderOf(const std::string& path) {
    if (path.empty()) return {};
    return PathBytes(QFileInfo(PathText(path)).absolutePath());
}

// The settings text as it is now: empty when there is no file yet, nothing
// when it exists but cannot be read whole (then it is not rewritten, so the
// user's other settings are never replaced by a file holding only this key).
std::optional<std::string> ReadText(const std::string& path) {
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return errno == ENOENT ? std::optional<std::string>(text) : std::nullopt;
    char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return std::nullopt;
    return text;
}

} // namespace

std::string ConfTextWithLastFolder(std::string_view confText, std::string_view folder) {
    const std::string setting = std::string(kKey) + "=" + std::string(folder);
    std::string text;
    bool written = false;
    std::size_t start = 0;
    while (start < confText.size()) {
        // A line with its own ending (CR LF, LF or a lone CR), as the parser splits them.
        std::size_t end = confText.find_first_of("\r\n", start);
        std::size_t next = end == std::string_view::npos ? confText.size() : end + 1;
        if (end != std::string_view::npos && confText[end] == '\r' && next < confText.size() && confText[next] == '\n') ++next;
        const std::string_view line = confText.substr(start, (end == std::string_view::npos ? confText.size() : end) - start);
        // The parser decides which lines set the key: comments and look-alikes stay.
        if (ParseConfIni(line).lastFolder) {
            if (!written) text += setting + std::string(confText.substr(start + line.size(), next - start - line.size()));
            written = true;
        } else {
            text += confText.substr(start, next - start);
        }
        start = next;
    }
    if (!written) {
        if (!text.empty() && text.back() != '\n' && text.back() != '\r') text += "\r\n";
        text += setting + "\r\n";
    }
    return text;
}

LastFolder::LastFolder(std::string confPath, std::optional<std::string> remembered)
    : confPath_(std::move(confPath)), folder_(remembered.value_or(std::string())) {}

QString LastFolder::Folder() const { return PathText(folder_); }

void LastFolder::Remember(const std::string& filePath) {
    const std::string folder = FolderOf(filePath);
    // A folder whose name holds a line end cannot be one line of the file.
    if (folder.empty() || folder == folder_ || folder.find_first_of("\r\n") != std::string::npos) return;
    folder_ = folder;
    const std::optional<std::string> confText = ReadText(confPath_);
    if (!confText) return;
    // The user's configuration folder may not exist yet on a fresh account.
    QDir().mkpath(QFileInfo(PathText(confPath_)).absolutePath());
    WriteFileReplacing(confPath_, ConfTextWithLastFolder(*confText, folder_));
}

} // namespace zelvora
