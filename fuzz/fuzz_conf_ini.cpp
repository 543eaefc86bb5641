// Fuzzes the settings-file parser against a plain line-by-line reading of the
// same rules, and checks that the three kinds of line end read alike.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "core/conf_ini.h"

using namespace zelvora;

namespace {

// Only spaces are trimmed; tabs stay part of the key or value, and a line of spaces gives an empty
// string.
std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// ASCII letters only, so matching does not depend on the locale.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

ConfSettings ReferenceParse(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // LF, CR and CR LF each end a line: "a\r\nb" gives two lines, "a\r\rb" gives three with an
        // empty one between.
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(line);
            line.clear();
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += text[i];
        }
    }
    // A last line without an ending is kept only when it is not empty.
    if (!line.empty()) lines.push_back(line);

    ConfSettings settings;
    for (const auto& l : lines) {
        // Only a '#' in the first column marks a comment; " #x=1" is read as key "#X", which
        // matches nothing.
        if (l.empty() || l[0] == '#') continue;
        const auto eq = l.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = Upper(Trim(l.substr(0, eq)));
        const std::string value = Trim(l.substr(eq + 1));
        // A later line overrides an earlier one; SCREENSHOT is true only for yes in any letter
        // case, and every other value sets it false.
        if (key == "IMAGE_PATH") settings.imageFolder = value;
        if (key == "SCREENSHOT") settings.screenshotVisible = Upper(value) == "YES";
    }
    return settings;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ConfSettings fast = ParseConfIni(text);
    const ConfSettings reference = ReferenceParse(text);
    FUZZ_CHECK(fast.imageFolder == reference.imageFolder, "IMAGE_PATH '%s' vs '%s'",
               fast.imageFolder.value_or("(none)").c_str(), reference.imageFolder.value_or("(none)").c_str());
    FUZZ_CHECK(fast.screenshotVisible == reference.screenshotVisible, "SCREENSHOT differs");
    return 0;
}
