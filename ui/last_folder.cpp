#include "last_folder.h"

#include <QDir>
#include <QFileInfo>

#include "conf_file.h"
#include "core/conf_ini.h"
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

} // namespace

std::string ConfTextWithLastFolder(std::string_view confText, std::string_view folder) {
    return ConfTextWithSetting(confText, kKey, folder);
}

LastFolder::LastFolder(std::string confPath, std::optional<std::string> remembered)
    : confPath_(std::move(confPath)), folder_(remembered.value_or(std::string())) {}

QString LastFolder::Folder() const { return PathText(folder_); }

void LastFolder::Remember(const std::string& filePath) {
    const std::string folder = FolderOf(filePath);
    // A folder whose name holds a line end cannot be one line of the file.
    if (folder.empty() || folder == folder_ || folder.find_first_of("\r\n") != std::string::npos) return;
    folder_ = folder;
    WriteConfSetting(confPath_, kKey, folder_);
}

} // namespace zelvora
