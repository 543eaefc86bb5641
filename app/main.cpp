// zelvora: the window program. Files named on the command line are loaded
// as the open commands load them, chosen by their extension.
#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "ui/application_icon.h"
#include "ui/archive_commands.h"
#include "ui/form1.h"
#include "window_command_line.h"

namespace {

// Help and version go to standard output; a failed write (a full disk, a
// closed pipe) is an error, as in zelvora-decode.
int PrintText(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
    std::perror("zelvora: cannot write to standard output");
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    // Before Qt: its start needs a display, which printing a text does not.
    const zelvora::WindowCommandLine line = zelvora::ParseWindowCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.command) {
    case zelvora::WindowCommand::Help:
        return PrintText(zelvora::WindowUsageText());
    case zelvora::WindowCommand::Version:
        return PrintText(zelvora::WindowVersionText());
    case zelvora::WindowCommand::UsageError:
        std::fprintf(stderr, "zelvora: %s\n%s", line.error.c_str(), zelvora::WindowUsageText().c_str());
        return 2;
    case zelvora::WindowCommand::Run:
        break;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("zelvora");
    QApplication::setWindowIcon(zelvora::ApplicationIcon());

    zelvora::Form1Options options;
    options.limitsFile = line.limitsFile;
    zelvora::Form1 window(std::move(options));
    window.show();

    // Qt has taken its own options; ours and the first "--" are no files.
    std::vector<std::string> left;
    for (const QString& arg : QApplication::arguments().mid(1)) left.push_back(QFile::encodeName(arg).toStdString());
    QStringList files;
    for (const std::string& file : zelvora::WindowFiles(left)) files << QFile::decodeName(QByteArray::fromStdString(file));
    const std::optional<QString> archive =
        line.archiveFile ? std::optional(QFile::decodeName(QByteArray::fromStdString(*line.archiveFile))) : std::nullopt;
    QTimer::singleShot(0, &window, [&window, files, archive] {
        // With files, the archive is shown once they are added to it.
        if (archive && !window.ArchiveCommand().OpenArchive(*archive, files.isEmpty())) return;
        if (!files.isEmpty()) window.OpenFiles(files);
    });
    return QApplication::exec();
}
