#include "window_command_line.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/version.h"

namespace zelvora {

namespace {

constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kLimits = "--limits";
constexpr std::string_view kLimitsWithValue = "--limits=";

// The options QGuiApplication, QApplication and the X11 platform take from
// the command line, written with one "-" (Qt takes "--" as well).
constexpr std::array<std::string_view, 16> kQtOptionsWithValue = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-qwindowtitle",
    "-qwindowicon", "-geometry", "-title", "-icon", "-session", "-style", "-stylesheet", "-display", "-name",
    "-qmljsdebugger"};
constexpr std::array<std::string_view, 6> kQtFlags = {"-reverse", "-widgetcount", "-testability",
                                                      "-nograb", "-dograb", "-sync"};

bool IsOption(std::string_view arg) { return arg.size() > 1 && arg.front() == '-'; }

// Qt's spelling of an option: one "-", the value after "=" cut off.
std::string_view QtSpelling(std::string_view arg) {
    if (arg.starts_with("--")) arg.remove_prefix(1);
    return arg.substr(0, arg.find('='));
}

template <std::size_t N>
bool Among(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

WindowCommandLine ParseWindowCommandLine(const std::vector<std::string>& args) {
    const auto end = std::find(args.begin(), args.end(), kEndOfOptions);
    for (const std::string_view asked : {"--help", "--version"})
        if (std::find(args.begin(), end, asked) != end)
            return {asked == "--help" ? WindowCommand::Help : WindowCommand::Version, {}, {}};
    WindowCommandLine line;
    for (auto arg = args.begin(); arg != end; ++arg) {
        if (!IsOption(*arg)) continue; // a file, or "-" for standard input
        if (*arg == kLimits) {
            if (std::next(arg) == end) return {WindowCommand::UsageError, "--limits needs a FILE", {}};
            line.limitsFile = *++arg;
            continue;
        }
        if (arg->starts_with(kLimitsWithValue)) {
            if (arg->size() == kLimitsWithValue.size()) return {WindowCommand::UsageError, "--limits needs a FILE", {}};
            line.limitsFile = arg->substr(kLimitsWithValue.size());
            continue;
        }
        const std::string_view qt = QtSpelling(*arg);
        if (Among(kQtFlags, qt)) continue;
        if (Among(kQtOptionsWithValue, qt)) {
            // Its value follows unless it was given with "=".
            if (arg->find('=') == std::string::npos && std::next(arg) != end) ++arg;
            continue;
        }
        return {WindowCommand::UsageError, "unknown option: " + *arg, {}};
    }
    return line;
}

std::vector<std::string> WindowFiles(const std::vector<std::string>& qtLeft) {
    std::vector<std::string> files;
    bool options = true;
    for (auto arg = qtLeft.begin(); arg != qtLeft.end(); ++arg) {
        if (options && *arg == kEndOfOptions) {
            options = false;
        } else if (options && *arg == kLimits) {
            if (std::next(arg) != qtLeft.end()) ++arg; // its FILE
        } else if (!(options && arg->starts_with(kLimitsWithValue))) {
            files.push_back(*arg);
        }
    }
    return files;
}

std::string WindowUsageText() {
    return "Usage: zelvora [--limits FILE] [FILE...]\n"
           "       zelvora --help | --version\n"
           "\n"
           "Opens the window of the Zelvora telemetry decoder and loads the files given:\n"
           "a name ending in .csv (any letter case) is a SatNOGS export, any other a KISS\n"
           "log; the KISS logs are loaded first.\n"
           "\n"
           "  --limits FILE  judge the values by this limits file (TOML) for this run,\n"
           "                 in place of the one File > Load Limits... remembered\n"
           "  --help         show this text\n"
           "  --version      show the version\n"
           "  --             the arguments that follow are files, also when they begin with \"-\"\n"
           "\n"
           "Qt's own options (-platform NAME, -style NAME, -reverse, ...) are taken too.\n"
           "Exit status: 0 when the window is closed, 2 usage error.\n";
}

std::string WindowVersionText() { return std::string("zelvora ") + kVersionLine + "\n"; }

} // namespace zelvora
