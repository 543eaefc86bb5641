// The open dialogs start in the folder of the last file opened, in this run
// and the next: conf.ini keeps it under LAST_FOLDER, its other lines as they
// were.
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "core/conf_ini.h"
#include "last_folder.h"
#include "window_test_support.h"

using namespace zelvora;
using namespace zelvora::testing;

// Qt Test runs each private slot as a test, and a slot ending in _data feeds its rows to the slot
// of the same name without that ending.
class Form1LastFolderTest : public QObject {
    Q_OBJECT
private slots:
    void settingsTextWithTheFolder_data();
    void settingsTextWithTheFolder();
    void dialogStartsWhereTheLastFileWas();
    void filesFromTheCommandLineAreRememberedAbsolute();
    void unwritableSettingsFileIsNoError();
    void unreadableSettingsFileIsNotReplaced();
};

void Form1LastFolderTest::settingsTextWithTheFolder_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // With no text at all, the result is just the key line, ended with CRLF.
    QTest::newRow("no file") << QByteArray() << QByteArray("LAST_FOLDER=/data/passes\r\n");
    QTest::newRow("appended after the other lines")
        << QByteArray("# shots\r\nIMAGE_PATH = /srv/Shots/\r\nSCREENSHOT=no\r\n")
        << QByteArray("# shots\r\nIMAGE_PATH = /srv/Shots/\r\nSCREENSHOT=no\r\nLAST_FOLDER=/data/passes\r\n");
    // A last line without an end gets CRLF before the new key line, so the key never runs on after
    // "no".
    QTest::newRow("a last line without its end") << QByteArray("SCREENSHOT=no")
                                                 << QByteArray("SCREENSHOT=no\r\nLAST_FOLDER=/data/passes\r\n");
    // The key is matched in any case and with spaces around it, and it keeps its place among the
    // lines; the lines here end in LF, so the new line does too.
    QTest::newRow("replaced in place, any case, other line ends kept")
        << QByteArray("SCREENSHOT=no\n last_folder = /old \nIMAGE_PATH=/a/\n")
        << QByteArray("SCREENSHOT=no\nLAST_FOLDER=/data/passes\nIMAGE_PATH=/a/\n");
    // Only the first uncommented LAST_FOLDER line takes the new value and later ones are removed;
    // a line starting with "#" is left alone.
    QTest::newRow("later lines of the key dropped, comments kept")
        << QByteArray("#LAST_FOLDER=/kept\r\nLAST_FOLDER=/1\r\nX=1\r\nLAST_FOLDER=/2\r\n")
        << QByteArray("#LAST_FOLDER=/kept\r\nLAST_FOLDER=/data/passes\r\nX=1\r\n");
}

void Form1LastFolderTest::settingsTextWithTheFolder() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    // Parsing the written text back checks that the writer and the reader of conf.ini agree on the
    // folder.
    const std::string text = ConfTextWithLastFolder(before.toStdString(), "/data/passes");
    QCOMPARE(QByteArray::fromStdString(text), after);
    QCOMPARE(ParseConfIni(text).lastFolder, std::optional<std::string>("/data/passes"));
}

void Form1LastFolderTest::dialogStartsWhereTheLastFileWas() {
    QTemporaryDir program;
    QTemporaryDir data;
    QVERIFY(program.isValid() && data.isValid());
    const QString conf = program.filePath("conf.ini");
    QVERIFY(WriteAll(conf, "SCREENSHOT=NO\r\n"));
    const QString folder = data.path() + "/Pass Folder";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(SampleKiss(), folder + "/pass.kss"));

    {
        TestWindow first(program.path());
        first.dialog->Select(Bytes(folder + "/pass.kss"));
        first->MenuFileOpen_Click();
        QVERIFY(WaitForLoad(first));
        first->MnuOpenServerlog_Click(); // cancelled: the KISS list is read again
        QVERIFY(WaitForLoad(first));
        // One start folder is recorded per dialog: empty for the first, since conf.ini had no
        // LAST_FOLDER, then the folder of the file just opened.
        QCOMPARE(first.dialog->startFolders, (QStringList{QString(), folder}));
    }
    // The folder name holds a space and is written as it is, without quotes, after the untouched
    // SCREENSHOT line.
    QCOMPARE(ReadAll(conf), "SCREENSHOT=NO\r\nLAST_FOLDER=" + QFile::encodeName(folder) + "\r\n");

    // The next run starts there, and still reads the other settings.
    TestWindow second(program.path());
    QVERIFY(WidgetsOf(second).Command1->isHidden());
    second->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(second));
    QCOMPARE(second.dialog->startFolders, QStringList{folder});
}

void Form1LastFolderTest::filesFromTheCommandLineAreRememberedAbsolute() {
    QTemporaryDir program;
    QVERIFY(program.isValid());
    const QString working = QDir::currentPath();
    // The working folder moves to the samples so that OpenFiles gets a relative name; the guard
    // restores it even when a check returns early.
    QVERIFY(QDir::setCurrent(QStringLiteral(ZELVORA_SAMPLES_DIR)));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(working); });
    TestWindow window(program.path());
    window->OpenFiles({"pass-2020-07-21.kss"});
    QVERIFY(WaitForLoad(window));
    QVERIFY(window->State().Count(FrameKind::Stm) > 0);
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    // The dialog starts in the absolute folder, not in the relative name's empty one.
    QCOMPARE(window.dialog->startFolders, QStringList{QFileInfo(SampleKiss()).absolutePath()});
}

void Form1LastFolderTest::unwritableSettingsFileIsNoError() {
    // The program and configuration folders below a regular file: conf.ini can
    // be neither read nor written.
    QTemporaryDir dir;
    QVERIFY(WriteAll(dir.filePath("file"), "x"));
    TestWindow window(dir.filePath("file"), dir.filePath("file"));
    window.dialog->Select(Bytes(SampleKiss()));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    QVERIFY(window->State().Count(FrameKind::Stm) > 0);
    QCOMPARE(WidgetsOf(window).Text4->text(), SampleKiss()); // no message about the settings
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    // With conf.ini unwritable, the second dialog still starts in the folder of the file just
    // opened.
    QCOMPARE(window.dialog->startFolders.back(), QFileInfo(SampleKiss()).absolutePath());
}

void Form1LastFolderTest::unreadableSettingsFileIsNotReplaced() {
    // A conf.ini that may be written but not read (mode 0200) must keep the
    // user's settings: a rewrite from an empty text would leave only the new
    // key. Permissions do not hold for root, so the check runs in a child that
    // has become user nobody.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Groups and gid are dropped before uid, because once uid is 65534 the child can no longer
        // change them; exit code 77 tells the parent to skip.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(77);
        char folder[] = "/tmp/zelvora-conf-XXXXXX";
        // Exit code 2 means the setup failed and 1 means the settings changed.
        if (::mkdtemp(folder) == nullptr) ::_exit(2);
        const std::string conf = std::string(folder) + "/conf.ini";
        const std::string settings = "IMAGE_PATH=/shots\r\nSCREENSHOT=YES\r\n";
        std::FILE* file = std::fopen(conf.c_str(), "wb");
        if (file == nullptr || std::fwrite(settings.data(), 1, settings.size(), file) != settings.size()) ::_exit(2);
        std::fclose(file);
        ::chmod(conf.c_str(), 0200);
        // Remember runs while the file can be written but not read.
        LastFolder(conf, std::nullopt).Remember("/data/passes/pass.kss");
        ::chmod(conf.c_str(), 0600);
        std::string after(4096, '\0');
        file = std::fopen(conf.c_str(), "rb");
        if (file == nullptr) ::_exit(2);
        // The 4096-byte buffer is cut down to the bytes actually read.
        after.resize(std::fread(after.data(), 1, after.size(), file));
        std::fclose(file);
        std::remove(conf.c_str());
        ::rmdir(folder);
        ::_exit(after == settings ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    // The skip applies only to the child's own exit code 77.
    if (WEXITSTATUS(status) == 77) QSKIP("root cannot switch to user nobody here, and root reads every file");
    QCOMPARE(WEXITSTATUS(status), 0);
}

QTEST_MAIN(Form1LastFolderTest)
#include "form1_last_folder_test.moc"
