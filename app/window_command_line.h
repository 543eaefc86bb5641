// The window program's command line, read before Qt starts, so that --help
// and --version answer without a display and a mistyped option is refused
// rather than opened as a file.
#pragma once

#include <string>
#include <vector>

namespace zelvora {

enum class WindowCommand { Run, Help, Version, UsageError };

struct WindowCommandLine {
    WindowCommand command = WindowCommand::Run;
    std::string error; // for UsageError: what was wrong, one line
};

// `args`: the arguments after the program's name, as given. --help, then
// --version, anywhere before "--" wins over everything else; Qt's own options
// (-platform NAME, -style NAME, ...) and their values are left to Qt; any
// other argument beginning with "-" before "--" is a usage error. The files
// are what Qt leaves of the arguments, less the first "--".
WindowCommandLine ParseWindowCommandLine(const std::vector<std::string>& args);

// The texts --help and --version print (each ends with a line feed).
std::string WindowUsageText();
std::string WindowVersionText();

} // namespace zelvora
