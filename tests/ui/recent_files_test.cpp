// The recently opened files: the list's text, its order and limit, only
// files that can be read, its life across runs, and the File menu's commands
// (name and folder) that reopen each file with the command that opened it.
#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include "recent_files.h"
#include "recent_files_menu.h"
#include "window_test_support.h"

using namespace zelvora;
using namespace zelvora::testing;

Q_DECLARE_METATYPE(std::vector<zelvora::RecentFile>)

class RecentFilesTest : public QObject {
    Q_OBJECT
private slots:
    void listText_data();
    void listText();
    void newestFirstOnceEachAtMostTen();
    void unwritableListLastsForTheRun();
    void unreadableInputsAreNotKept_data();
    void unreadableInputsAreNotKept();
    void unreadableInputOpenedThroughTheWindowIsNotKept();
    void captions_data();
    void captions();
    void menuReopensWithTheCommandThatOpened();
    void listSurvivesTheRunBesideTheSettings();
};

namespace {

RecentFile Kiss(std::string path) { return {OpenKind::Kiss, std::move(path)}; }
RecentFile Satnogs(std::string path) { return {OpenKind::Satnogs, std::move(path)}; }

// Makes empty files named `names` in `folder`; their paths, as file-system bytes.
std::vector<std::string> MadeFiles(const QString& folder, const QStringList& names) {
    std::vector<std::string> paths;
    QDir().mkpath(folder);
    for (const QString& name : names) {
        WriteAll(folder + "/" + name, {});
        paths.push_back(Bytes(folder + "/" + name));
    }
    return paths;
}

QStringList Captions(const QMenu* menu) {
    QStringList captions;
    for (const QAction* action : menu->actions()) captions << action->text();
    return captions;
}

} // namespace

void RecentFilesTest::listText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::vector<RecentFile>>("files");
    QTest::newRow("both commands, CR LF")
        << QByteArray("KISS /data/a.kss\r\nSATNOGS /data/b.csv\r\n")
        << std::vector<RecentFile>{Kiss("/data/a.kss"), Satnogs("/data/b.csv")};
    QTest::newRow("LF, a last line without its end, spaces in the name")
        << QByteArray("SATNOGS /data/my pass.csv\nKISS /x.kss")
        << std::vector<RecentFile>{Satnogs("/data/my pass.csv"), Kiss("/x.kss")};
    QTest::newRow("unknown commands, lower case, empty names and lines skipped")
        << QByteArray("kiss /a.kss\r\nHEX /b\r\n\r\nKISS \r\nKISS /c.kss\r\n")
        << std::vector<RecentFile>{Kiss("/c.kss")};
    QByteArray twelve;
    std::vector<RecentFile> firstTen;
    for (int i = 0; i < 12; ++i) {
        twelve += "KISS /" + QByteArray::number(i) + ".kss\r\n";
        if (i < 10) firstTen.push_back(Kiss("/" + std::to_string(i) + ".kss"));
    }
    QTest::newRow("a longer file keeps its first ten") << twelve << firstTen;
}

void RecentFilesTest::listText() {
    QFETCH(QByteArray, text);
    QFETCH(std::vector<RecentFile>, files);
    const std::vector<RecentFile> parsed = ParseRecentFiles(text.toStdString());
    QCOMPARE(parsed, files);
    // What is written reads back the same.
    QCOMPARE(ParseRecentFiles(RecentFilesText(parsed)), files);
}

void RecentFilesTest::newestFirstOnceEachAtMostTen() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string listPath = Bytes(dir.path() + "/settings/recent-files"); // folder made on the first write
    RecentFiles recent(listPath);
    QVERIFY(recent.Files().empty());

    const std::vector<std::string> p = MadeFiles(dir.path() + "/p", {"a.kss", "b.kss", "bad\nname.kss"});
    recent.Add(OpenKind::Kiss, {p[0], p[1]});
    QCOMPARE(recent.Files(), (std::vector<RecentFile>{Kiss(p[1]), Kiss(p[0])}));
    // Opened again with the other command: once, on top, with that command.
    recent.Add(OpenKind::Satnogs, {p[0]});
    QCOMPARE(recent.Files(), (std::vector<RecentFile>{Satnogs(p[0]), Kiss(p[1])}));

    QStringList names;
    for (int i = 0; i < 11; ++i) names << QString("%1.csv").arg(i);
    const std::vector<std::string> many = MadeFiles(dir.path() + "/q", names);
    recent.Add(OpenKind::Satnogs, many);
    QCOMPARE(recent.Files().size(), kRecentFileCount);
    QCOMPARE(recent.Files().front(), Satnogs(many[10]));
    QCOMPARE(recent.Files().back(), Satnogs(many[1]));

    // A relative name is kept absolute; a name with a line end is not kept.
    const QString savedCurrent = QDir::currentPath();
    QDir::setCurrent(dir.path() + "/p");
    recent.Add(OpenKind::Kiss, {"a.kss", p[2]});
    QDir::setCurrent(savedCurrent);
    QCOMPARE(recent.Files().front(), Kiss(p[0]));
    QCOMPARE(recent.Files()[1], Satnogs(many[10]));

    QCOMPARE(RecentFiles(listPath).Files(), recent.Files());
}

void RecentFilesTest::unwritableListLastsForTheRun() {
    // Below a regular file: neither the folder nor the list can be made, for root too.
    QTemporaryDir dir;
    QVERIFY(WriteAll(dir.filePath("file"), "x"));
    const std::string listPath = Bytes(dir.filePath("file") + "/zelvora/recent-files");
    RecentFiles recent(listPath);
    const std::vector<std::string> pass = MadeFiles(dir.path(), {"pass.kss"});
    recent.Add(OpenKind::Kiss, pass);
    QCOMPARE(recent.Files(), std::vector<RecentFile>{Kiss(pass[0])});
    QVERIFY(RecentFiles(listPath).Files().empty());
}

void RecentFilesTest::unreadableInputsAreNotKept_data() {
    QTest::addColumn<QString>("unreadable"); // below the test's folder; "-" as it stands
    QTest::newRow("missing file") << "gone.kss";
    QTest::newRow("a folder") << "folder.kss";
    QTest::newRow("below a regular file") << "file.kss/pass.kss";
    QTest::newRow("standard input") << "-";
}

// What the load reports as unreadable is no file to reopen: it is not added,
// and a listed file that can no longer be read leaves the list.
void RecentFilesTest::unreadableInputsAreNotKept() {
    QFETCH(QString, unreadable);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("folder.kss"));
    const std::vector<std::string> readable = MadeFiles(dir.path(), {"file.kss", "pass.kss"});
    const std::string path = unreadable == "-" ? std::string("-") : Bytes(dir.path() + "/" + unreadable);
    RecentFiles recent(Bytes(dir.path() + "/recent-files"));

    recent.Add(OpenKind::Kiss, {readable[0], path, readable[1]});
    QCOMPARE(recent.Files(), (std::vector<RecentFile>{Kiss(readable[1]), Kiss(readable[0])}));

    // Listed while it could be read, gone when opened again.
    QVERIFY(QFile::remove(QFile::decodeName(readable[1].c_str())));
    recent.Add(OpenKind::Kiss, {readable[1]});
    QCOMPARE(recent.Files(), std::vector<RecentFile>{Kiss(readable[0])});
    QCOMPARE(RecentFiles(Bytes(dir.path() + "/recent-files")).Files(), recent.Files());
}

void RecentFilesTest::unreadableInputOpenedThroughTheWindowIsNotKept() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missing = dir.path() + "/missing.kss";
    TestWindow window;
    window->OpenFiles({missing, SampleKiss()});
    QVERIFY(WaitForLoad(window));
    QVERIFY(WidgetsOf(window).Text4->toolTip().startsWith("Could not read " + missing));
    auto* menu = window->findChild<QMenu*>("MnuRecentFiles");
    QCOMPARE(Captions(menu), QStringList{"&1 pass-2020-07-21.kss \u2014 " + SamplesDir() + " (KISS)"});
}

void RecentFilesTest::captions_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("kiss");
    QTest::addColumn<QString>("caption");
    // The name, then its folder: passes of one name from several folders differ.
    QTest::newRow("first, KISS") << 0 << "/home/op/passes/pass.kss" << true
                                 << "&1 pass.kss \u2014 /home/op/passes (KISS)";
    QTest::newRow("ninth, SatNOGS") << 8 << "/data/export.csv" << false << "&9 export.csv \u2014 /data (SatNOGS)";
    QTest::newRow("tenth takes its 0") << 9 << "/pass.kss" << true << "1&0 pass.kss \u2014 / (KISS)";
    QTest::newRow("an & of name and folder is shown") << 1 << "/R&D/a&b.kss" << true << "&2 a&&b.kss \u2014 /R&&D (KISS)";
    QTest::newRow("a long folder loses its middle")
        << 2 << "/srv/ground-station/archive/2020/2020-07/2020-07-21/night/pass.kss" << true
        << "&3 pass.kss \u2014 /srv/ground-station/\u20262020/2020-07/2020-07-21/night (KISS)";
}

void RecentFilesTest::captions() {
    QFETCH(int, index);
    QFETCH(QString, path);
    QFETCH(bool, kiss);
    QFETCH(QString, caption);
    QCOMPARE(RecentFileCaption(static_cast<std::size_t>(index), {kiss ? OpenKind::Kiss : OpenKind::Satnogs, Bytes(path)}),
             caption);
}

void RecentFilesTest::menuReopensWithTheCommandThatOpened() {
    QTemporaryDir data;
    QVERIFY(data.isValid());
    // A SatNOGS export under a name the command line would read as a KISS log.
    const QString export_ = data.path() + "/satnogs-export.txt";
    QVERIFY(QFile::copy(SampleSatnogs(), export_));
    TestWindow window;
    auto* menu = window->findChild<QMenu*>("MnuRecentFiles");
    QVERIFY(menu);
    QVERIFY(!menu->isEnabled());

    window.dialog->Select(Bytes(export_));
    window->MnuOpenServerlog_Click();
    QVERIFY(WaitForLoad(window));
    window.dialog->Select(Bytes(SampleKiss()));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    window->MnuOpenServerlog_Click(); // cancelled: the list read again is not opened anew
    QVERIFY(WaitForLoad(window));
    QVERIFY(menu->isEnabled());
    QCOMPARE(Captions(menu), (QStringList{"&1 pass-2020-07-21.kss \u2014 " + SamplesDir() + " (KISS)",
                                          "&2 satnogs-export.txt \u2014 " + data.path() + " (SatNOGS)"}));
    QCOMPARE(menu->actions()[1]->toolTip(), export_);

    menu->actions()[1]->trigger();
    QVERIFY(WaitForLoad(window));
    QCOMPARE(window->Session().FileListKind(), OpenKind::Satnogs);
    QCOMPARE(window->Session().FileList(), std::vector<std::string>{Bytes(export_)});
    const TelemetryState alone = ReadAlone({{OpenKind::Satnogs, export_}});
    QVERIFY(alone.Count(FrameKind::Stm) > 0);
    QCOMPARE(window->State().Count(FrameKind::Stm), alone.Count(FrameKind::Stm));
    QCOMPARE(window.dialog->kindsAsked.size(), std::size_t{3}); // no dialog for a reopen
    QCOMPARE(Captions(menu).front(), "&1 satnogs-export.txt \u2014 " + data.path() + " (SatNOGS)");
}

void RecentFilesTest::listSurvivesTheRunBesideTheSettings() {
    QTemporaryDir program;
    QTemporaryDir home;
    QVERIFY(program.isValid() && home.isValid());
    {
        TestWindow first(program.path(), home.path());
        first->OpenFiles({SampleSatnogs(), SampleKiss()}); // dropped or on the command line
        QVERIFY(WaitForLoad(first));
    }
    // No conf.ini beside the program: the list lives in the user's folder.
    QCOMPARE(ReadAll(home.path() + "/zelvora/recent-files"),
             "SATNOGS " + QFile::encodeName(SampleSatnogs()) + "\r\nKISS " + QFile::encodeName(SampleKiss()) + "\r\n");
    TestWindow second(program.path(), home.path());
    QCOMPARE(Captions(second->findChild<QMenu*>("MnuRecentFiles")),
             (QStringList{"&1 satnogs-2020-07-21.csv \u2014 " + SamplesDir() + " (SatNOGS)",
                          "&2 pass-2020-07-21.kss \u2014 " + SamplesDir() + " (KISS)"}));

    // With a conf.ini beside the program, the list lies beside it too.
    QVERIFY(WriteAll(program.filePath("conf.ini"), "SCREENSHOT=YES\r\n"));
    TestWindow portable(program.path(), home.path());
    QVERIFY(!portable->findChild<QMenu*>("MnuRecentFiles")->isEnabled());
    portable->OpenFiles({SampleKiss()});
    QVERIFY(WaitForLoad(portable));
    QCOMPARE(ReadAll(program.filePath("recent-files")), "KISS " + QFile::encodeName(SampleKiss()) + "\r\n");
}

QTEST_MAIN(RecentFilesTest)
#include "recent_files_test.moc"
