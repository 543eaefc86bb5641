#include "conf_ini.h"

#include <cstdio>

namespace zelvora {
namespace {

std::string_view TrimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

bool EqualsIgnoringCase(std::string_view text, std::string_view upperWord) {
    if (text.size() != upperWord.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upperWord[i]) return false;
    }
    return true;
}

void ApplyLine(std::string_view line, ConfSettings& settings) {
    if (line.empty() || line.front() == '#') return;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return;
    const std::string_view key = TrimSpaces(line.substr(0, equals));
    const std::string_view value = TrimSpaces(line.substr(equals + 1));
    if (EqualsIgnoringCase(key, "IMAGE_PATH")) {
        settings.imageFolder = std::string(value);
    } else if (EqualsIgnoringCase(key, "LAST_FOLDER")) {
        settings.lastFolder = std::string(value);
    } else if (EqualsIgnoringCase(key, "SCREENSHOT")) {
        settings.screenshotVisible = EqualsIgnoringCase(value, "YES");
    }
}

} // namespace

ConfSettings ParseConfIni(std::string_view text) {
    ConfSettings settings;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            ApplyLine(text.substr(start), settings);
            break;
        }
        ApplyLine(text.substr(start, end - start), settings);
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return settings;
}

ConfSettings ReadConfIni(const std::string& path) {
    // C stdio: a directory or a read error ends the text without an exception.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {};
    std::string text;
    char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return {};
    return ParseConfIni(text);
}

} // namespace zelvora
