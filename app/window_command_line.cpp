/*
 * Reads the window program's arguments in two passes that share the option tables below.
 * ParseWindowCommandLine runs on the raw arguments before Qt exists. It stops at the first "--"
 * and answers --help or --version ahead of anything else. It takes --limits and --archive with
 * their FILE, steps over Qt's own options and their values, and refuses any other argument
 * beginning with "-". WindowFiles runs later on what Qt left of the arguments and drops our
 * options again, so only file names reach the loader.
 */
#include "window_command_line.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "core/version.h"

namespace zelvora {

namespace {

// Only the first one ends the options; in WindowFiles a later "--" is an ordinary argument.
constexpr std::string_view kEndOfOptions = "--";
// Our options that take a FILE, given as "--name FILE" or "--name=FILE".
constexpr std::array<std::string_view, 2> kOwnOptionsWithFile = {"--limits", "--archive"};

// The option of ours that `arg` gives its FILE with "=", if any.
std::optional<std::string_view> OwnOptionWithValue(std::string_view arg) {
    // The name must be followed by "=": "--limits=a.toml" gives "--limits", while "--limitsx" and
    // a bare "--limits" give nothing.
    for (const std::string_view name : kOwnOptionsWithFile)
        if (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=') return name;
    return std::nullopt;
}

// The options QGuiApplication, QApplication and the X11 platform take from
// the command line, written with one "-" (Qt takes "--" as well).
constexpr std::array<std::string_view, 16> kQtOptionsWithValue = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-qwindowtitle",
    "-qwindowicon", "-geometry", "-title", "-icon", "-session", "-style", "-stylesheet", "-display", "-name",
    "-qmljsdebugger"};
constexpr std::array<std::string_view, 6> kQtFlags = {"-reverse", "-widgetcount", "-testability",
                                                      "-nograb", "-dograb", "-sync"};

// A lone "-" has size 1 and so counts as a file name.
bool IsOption(std::string_view arg) { return arg.size() > 1 && arg.front() == '-'; }

// Qt's spelling of an option: one "-", the value after "=" cut off.
std::string_view QtSpelling(std::string_view arg) {
    // "--style=fusion" becomes "-style"; "-reverse" has no "=", so find gives npos and substr
    // keeps it whole.
    if (arg.starts_with("--")) arg.remove_prefix(1);
    return arg.substr(0, arg.find('='));
}

template <std::size_t N>
bool Among(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

WindowCommandLine ParseWindowCommandLine(const std::vector<std::string>& args) {
    // Every scan below stops here, so nothing after "--" is ever taken as an option.
    const auto end = std::find(args.begin(), args.end(), kEndOfOptions);
    // --help is looked for first, so giving both prints the help. Both come before any option
    // check, so "--help --bogus" still prints the help.
    for (const std::string_view asked : {"--help", "--version"})
        if (std::find(args.begin(), end, asked) != end)
            return {asked == "--help" ? WindowCommand::Help : WindowCommand::Version, {}, {}};
    WindowCommandLine line;
    for (auto arg = args.begin(); arg != end; ++arg) {
        if (!IsOption(*arg)) continue; // a file, or "-" for standard input
        std::optional<std::string_view> own = OwnOptionWithValue(*arg);
        std::string value;
        if (own) {
            // "--limits=" matches too and leaves an empty value, which is refused just below.
            value = arg->substr(own->size() + 1);
        } else if (Among(kOwnOptionsWithFile, *arg)) {
            own = *std::find(kOwnOptionsWithFile.begin(), kOwnOptionsWithFile.end(), *arg);
            // The next argument is the FILE whatever it looks like, so "--limits --archive" takes
            // "--archive" as the limits file. At the end of the list the value stays empty.
            if (std::next(arg) != end) value = *++arg;
        }
        if (own) {
            if (value.empty()) return {WindowCommand::UsageError, std::string(*own) + " needs a FILE", {}};
            (*own == "--limits" ? line.limitsFile : line.archiveFile) = value;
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

// Qt has taken out its own options but leaves ours in place, so this drops ours together with
// their FILE.
std::vector<std::string> WindowFiles(const std::vector<std::string>& qtLeft) {
    std::vector<std::string> files;
    bool options = true;
    for (auto arg = qtLeft.begin(); arg != qtLeft.end(); ++arg) {
        // Only the first "--" is dropped; a second one after it is kept as a file name.
        if (options && *arg == kEndOfOptions) {
            options = false;
        } else if (options && Among(kOwnOptionsWithFile, *arg)) {
            if (std::next(arg) != qtLeft.end()) ++arg; // its FILE
        } else if (!(options && OwnOptionWithValue(*arg))) {
            files.push_back(*arg);
        }
    }
    return files;
}

std::string WindowUsageText() {
    return "Usage: zelvora [--limits FILE] [--archive DB] [FILE...]\n"
           "       zelvora --help | --version\n"
           "\n"
           "Opens the window of the Zelvora telemetry decoder and loads the files given:\n"
           "a name ending in .csv (any letter case) is a SatNOGS export, any other a KISS\n"
           "log; the KISS logs are loaded first.\n"
           "\n"
           "  --limits FILE  judge the values by this limits file (TOML) for this run,\n"
           "                 in place of the one File > Load Limits... remembered\n"
           "  --archive DB   open this mission archive (created when new) and add the\n"
           "                 files given to it, as File > Open Archive... does\n"
           "  --help         show this text\n"
           "  --version      show the version\n"
           "  --             the arguments that follow are files, also when they begin with \"-\"\n"
           "\n"
           "Qt's own options (-platform NAME, -style NAME, -reverse, ...) are taken too.\n"
           "Exit status: 0 when the window is closed, 2 usage error.\n";
}

std::string WindowVersionText() { return std::string("zelvora ") + kVersionLine + "\n"; }

} // namespace zelvora
