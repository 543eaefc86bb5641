#include "conf_file.h"

#include <cstdio>

#include "core/conf_ini.h"
#include "export/file_writer.h"

namespace zelvora {
namespace {

std::string ReadText(const std::string& path) {
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return text;
    char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    std::fclose(file);
    return text;
}

} // namespace

bool WriteConfSetting(const std::string& confPath, std::string_view key, std::string_view value) {
    return WriteFileReplacing(confPath, ConfTextWithSetting(ReadText(confPath), key, value)).ok;
}

} // namespace zelvora
