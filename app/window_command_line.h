// The window program's command line, read before Qt starts, so that --help
// and --version answer without a display and a mistyped option is refused
// rather than opened as a file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zelvora {

enum class WindowCommand { Run, Help, Version, UsageError };

struct WindowCommandLine {
    WindowCommand command = WindowCommand::Run;
    std::string error; // for UsageError: what was wrong, one line
    std::optional<std::string> limitsFile; // --limits FILE (the last one given)
    std::optional<std::string> archiveFile; // --archive DB (the last one given)
};

// `args`: the arguments after the program's name, as given. --help, then
// --version, anywhere before "--" wins over everything else; --limits FILE
// (or --limits=FILE) names the limits file of this run and --archive DB the
// mission archive to open; either without its FILE is a usage error; Qt's own options (-platform NAME, -style NAME, ...)
// and their values are left to Qt; any other argument beginning with "-"
// before "--" is a usage error.
WindowCommandLine ParseWindowCommandLine(const std::vector<std::string>& args);

// The files among what Qt leaves of the arguments: less our own options
// with their values before the first "--", and less that "--".
std::vector<std::string> WindowFiles(const std::vector<std::string>& qtLeft);

// The texts --help and --version print (each ends with a line feed).
std::string WindowUsageText();
std::string WindowVersionText();

} // namespace zelvora
