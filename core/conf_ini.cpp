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

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

// A setting line split at its first "=", both sides trimmed; nullopt for
// comments and lines without "=".
std::optional<KeyValue> SplitLine(std::string_view line) {
    if (line.empty() || line.front() == '#') return std::nullopt;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return KeyValue{TrimSpaces(line.substr(0, equals)), TrimSpaces(line.substr(equals + 1))};
}

void ApplyLine(std::string_view line, ConfSettings& settings) {
    const std::optional<KeyValue> split = SplitLine(line);
    if (!split) return;
    const std::string_view key = split->key;
    const std::string_view value = split->value;
    if (EqualsIgnoringCase(key, "IMAGE_PATH")) {
        settings.imageFolder = std::string(value);
    } else if (EqualsIgnoringCase(key, "LAST_FOLDER")) {
        settings.lastFolder = std::string(value);
    } else if (EqualsIgnoringCase(key, "SCREENSHOT")) {
        settings.screenshotVisible = EqualsIgnoringCase(value, "YES");
    } else if (EqualsIgnoringCase(key, "TIME_AXIS")) {
        settings.timeAxis = EqualsIgnoringCase(value, "YES");
    } else if (EqualsIgnoringCase(key, "MAX_RECORDS")) {
        // An unreadable limit leaves the one before it (or the default) in force.
        if (const std::optional<int> limit = ParseRecordLimit(value)) settings.maxRecords = limit;
    } else if (EqualsIgnoringCase(key, "KISS_TCP_HOST")) {
        if (!value.empty()) settings.kissTcpHost = std::string(value);
    } else if (EqualsIgnoringCase(key, "LIMITS_FILE")) {
        // "Clear Limits" writes the key empty: a later line forgets an earlier file.
        settings.limitsFile = value.empty() ? std::nullopt : std::optional<std::string>(value);
    } else if (EqualsIgnoringCase(key, "KISS_TCP_PORT")) {
        // A port the connect dialog would refuse is not offered again.
        const std::optional<int> port = ParseRecordLimit(value);
        if (port && *port >= 1 && *port <= 65535) settings.kissTcpPort = port;
    } else if (EqualsIgnoringCase(key, "NORAD_ID")) {
        const std::optional<int> id = ParseRecordLimit(value);
        if (id && *id >= 1) settings.noradId = id;
    }
}

} // namespace

std::string ConfTextWithSetting(std::string_view confText, std::string_view key, std::string_view value) {
    const std::string setting = std::string(key) + "=" + std::string(value);
    std::string text;
    bool written = false;
    std::size_t start = 0;
    while (start < confText.size()) {
        // A line with its own ending (CR LF, LF or a lone CR), as the parser splits them.
        const std::size_t end = confText.find_first_of("\r\n", start);
        std::size_t next = end == std::string_view::npos ? confText.size() : end + 1;
        if (end != std::string_view::npos && confText[end] == '\r' && next < confText.size() && confText[next] == '\n') ++next;
        const std::string_view line = confText.substr(start, (end == std::string_view::npos ? confText.size() : end) - start);
        // The parser's split decides which lines set the key: comments and look-alikes stay.
        const std::optional<KeyValue> split = SplitLine(line);
        if (split && EqualsIgnoringCase(split->key, key)) {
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
