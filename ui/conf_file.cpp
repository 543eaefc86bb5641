#include "conf_file.h"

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

bool WriteConfSetting(const std::string& confPath, std::string_view key, std::string_view value) {
    const std::optional<std::string> confText = ReadText(confPath);
    if (!confText) return false;
    // The user's configuration folder may not exist yet on a fresh account.
    QDir().mkpath(QFileInfo(PathText(confPath)).absolutePath());
    return WriteFileReplacing(confPath, ConfTextWithSetting(*confText, key, value)).ok;
}

} // namespace zelvora
