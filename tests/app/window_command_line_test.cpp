// The window program's command line: --help and --version print and exit 0
// without a display, an unknown option is a usage error (exit 2), Qt's own
// options and everything after "--" are left alone.
#include <QProcess>
#include <QtTest>
#include <string>
#include <vector>

#include "window_command_line.h"

using namespace zelvora;

// Registers WindowCommand as a Qt meta-type, which QTest::addColumn needs before it can hold one
// in a data column.
Q_DECLARE_METATYPE(zelvora::WindowCommand)

class WindowCommandLineTest : public QObject {
    Q_OBJECT
private slots:
    // Each _data function fills a table of named rows; QtTest runs the test of the same name once
    // per row, and the test reads the row with QFETCH.
    void parses_data();
    void parses();
    void takesTheLimitsFile_data();
    void takesTheLimitsFile();
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
};

namespace {

// Converts Qt's string list into the std::string vector that ParseWindowCommandLine and
// WindowFiles take.
std::vector<std::string> Args(const QStringList& list) {
    std::vector<std::string> args;
    for (const QString& arg : list) args.push_back(arg.toStdString());
    return args;
}

} // namespace

void WindowCommandLineTest::parses_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<WindowCommand>("command");
    QTest::addColumn<QString>("error");
    QTest::newRow("no arguments") << QStringList{} << WindowCommand::Run << "";
    QTest::newRow("files") << QStringList{"pass.kss", "obs.csv", "-"} << WindowCommand::Run << "";
    // --help is found after a file name, so the parser looks for options over the whole line, not
    // only at its start.
    QTest::newRow("help anywhere") << QStringList{"pass.kss", "--help"} << WindowCommand::Help << "";
    QTest::newRow("help wins over version") << QStringList{"--version", "--help"} << WindowCommand::Help << "";
    QTest::newRow("version") << QStringList{"--version", "pass.kss"} << WindowCommand::Version << "";
    // The unknown option comes first, yet the result is Version, so the whole line is scanned
    // before a usage error is reported.
    QTest::newRow("version wins over an unknown option") << QStringList{"--bogus", "--version"} << WindowCommand::Version
                                                         << "";
    QTest::newRow("unknown long option") << QStringList{"pass.kss", "--record", "3"} << WindowCommand::UsageError
                                         << "unknown option: --record";
    QTest::newRow("unknown short option") << QStringList{"-v"} << WindowCommand::UsageError << "unknown option: -v";
    // -platform and -qwindowtitle each take a value, so "offscreen" and "--help-me" are consumed
    // as those values. "--help-me" therefore neither asks for help nor counts as unknown, and only
    // "a.kss" is left as a file.
    QTest::newRow("Qt's options and their values")
        << QStringList{"-platform", "offscreen", "--style=Fusion", "-reverse", "-qwindowtitle", "--help-me", "a.kss"}
        << WindowCommand::Run << "";
    // Everything after "--" is a file: "--version" here prints nothing, and "-x.kss" is a file to
    // load.
    QTest::newRow("after --, files whatever their names")
        << QStringList{"--", "--version", "-x.kss"} << WindowCommand::Run << "";
    // "--" ends options only for what follows it, so "-x" before it is still rejected.
    QTest::newRow("before --, still options") << QStringList{"-x", "--", "a.kss"} << WindowCommand::UsageError
                                              << "unknown option: -x";
    QTest::newRow("--limits without its file") << QStringList{"a.kss", "--limits"} << WindowCommand::UsageError
                                               << "--limits needs a FILE";
    QTest::newRow("--limits= without its file") << QStringList{"--limits=", "a.kss"} << WindowCommand::UsageError
                                                << "--limits needs a FILE";
    // --limits does not take "--" as its file, so the separator keeps its meaning and the option
    // is left without a value.
    QTest::newRow("--limits's file only up to --") << QStringList{"--limits", "--", "a.kss"}
                                                   << WindowCommand::UsageError << "--limits needs a FILE";
    QTest::newRow("--archive without its file") << QStringList{"a.kss", "--archive"} << WindowCommand::UsageError
                                                << "--archive needs a FILE";
    QTest::newRow("--archive= without its file") << QStringList{"--archive="} << WindowCommand::UsageError
                                                 << "--archive needs a FILE";
    // The whole option name must match: "--archives=x.db" is not "--archive=" followed by text.
    QTest::newRow("an option that only begins like ours") << QStringList{"--archives=x.db"}
                                                           << WindowCommand::UsageError << "unknown option: --archives=x.db";
}

// --limits names the run's limits file and --archive its mission archive;
// they and their files are no file to load.
void WindowCommandLineTest::takesTheLimitsFile_data() {
    QTest::addColumn<QStringList>("args");
    // The column is a QString, so the text "(none)" stands for an option that was not given.
    QTest::addColumn<QString>("limitsFile"); // "(none)" when none is given
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("archiveFile"); // "(none)" when none is given
    // The "--" itself is not a file, so the files left are a.kss and b.csv.
    QTest::newRow("none") << QStringList{"a.kss", "--", "b.csv"} << "(none)" << QStringList{"a.kss", "b.csv"}
                          << "(none)";
    QTest::newRow("before the files") << QStringList{"--limits", "ops.toml", "a.kss"} << "ops.toml"
                                      << QStringList{"a.kss"} << "(none)";
    QTest::newRow("after the files, with =") << QStringList{"a.kss", "--limits=ops.toml"} << "ops.toml"
                                             << QStringList{"a.kss"} << "(none)";
    // Each --limits replaces the one before it; a.toml and b.toml are both taken as values,
    // leaving no files.
    QTest::newRow("the last one wins") << QStringList{"--limits", "a.toml", "--limits", "b.toml"} << "b.toml"
                                       << QStringList{} << "(none)";
    // After "--", "--limits" is a file name, so the limits file stays ops.toml and both names
    // after the separator are files.
    QTest::newRow("a file named like the option after --")
        << QStringList{"--limits", "ops.toml", "--", "--limits", "x.kss"} << "ops.toml"
        << QStringList{"--limits", "x.kss"} << "(none)";
    QTest::newRow("an archive and a limits file")
        << QStringList{"--archive", "m.db", "a.kss", "--limits=ops.toml"} << "ops.toml" << QStringList{"a.kss"}
        << "m.db";
    QTest::newRow("an archive with =, a file after --") << QStringList{"--archive=m.db", "--", "--archive"}
                                                        << "(none)" << QStringList{"--archive"} << "m.db";
}

void WindowCommandLineTest::takesTheLimitsFile() {
    QFETCH(QStringList, args);
    QFETCH(QString, limitsFile);
    QFETCH(QStringList, files);
    QFETCH(QString, archiveFile);
    // WindowFiles runs on the same arguments on its own, so it must skip options and their values
    // exactly as the parser does.
    const WindowCommandLine line = ParseWindowCommandLine(Args(args));
    // Every row of this table is a valid line, so each one must parse to Run.
    QCOMPARE(line.command, WindowCommand::Run);
    QCOMPARE(line.limitsFile ? QString::fromStdString(*line.limitsFile) : QString("(none)"), limitsFile);
    QCOMPARE(line.archiveFile ? QString::fromStdString(*line.archiveFile) : QString("(none)"), archiveFile);
    QStringList left;
    for (const std::string& file : WindowFiles(Args(args))) left << QString::fromStdString(file);
    QCOMPARE(left, files);
}

void WindowCommandLineTest::parses() {
    QFETCH(QStringList, args);
    QFETCH(WindowCommand, command);
    QFETCH(QString, error);
    const WindowCommandLine line = ParseWindowCommandLine(Args(args));
    QCOMPARE(line.command, command);
    QCOMPARE(QString::fromStdString(line.error), error);
}

void WindowCommandLineTest::answersWithoutADisplay_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    // errStart is a prefix because the usage text follows the error line; an empty errStart
    // demands that nothing at all reaches standard error.
    QTest::addColumn<QString>("errStart");
    QTest::newRow("--version") << QStringList{"--version"} << 0 << QString::fromStdString(WindowVersionText()) << "";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << QString::fromStdString(WindowUsageText()) << "";
    QTest::newRow("unknown option") << QStringList{"--verison"} << 2 << ""
                                    << "zelvora: unknown option: --verison\nUsage: zelvora";
}

// No display, no platform chosen: the program must answer before Qt starts.
void WindowCommandLineTest::answersWithoutADisplay() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, errStart);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removing DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM leaves Qt no display or platform to
    // use, so these rows pass only when the program answers without one.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    QProcess program;
    program.setProcessEnvironment(environment);
    // ZELVORA_WINDOW_PATH is defined when this test is built and names the window program's
    // executable.
    program.start(QStringLiteral(ZELVORA_WINDOW_PATH), args);
    // The program gets 30 seconds; the NormalExit check below also rules out a crash.
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), out);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(errStart.isEmpty() ? err.isEmpty() : err.startsWith(errStart), qPrintable(err));
}

// The test process itself runs without a GUI application, so it too needs no display.
QTEST_GUILESS_MAIN(WindowCommandLineTest)
#include "window_command_line_test.moc"
