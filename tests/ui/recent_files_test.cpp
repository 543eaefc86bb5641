// The recently opened files: the list's text, its order and limit, its life
// across runs, and the File menu's commands that reopen each file with the
// command that opened it.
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
    void captions_data();
    void captions();
    void menuReopensWithTheCommandThatOpened();
    void listSurvivesTheRunBesideTheSettings();
};

namespace {

RecentFile Kiss(std::string path) { return {OpenKind::Kiss, std::move(path)}; }
RecentFile Satnogs(std::string path) { return {OpenKind::Satnogs, std::move(path)}; }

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

    recent.Add(OpenKind::Kiss, {"/p/a.kss", "/p/b.kss"});
    QCOMPARE(recent.Files(), (std::vector<RecentFile>{Kiss("/p/b.kss"), Kiss("/p/a.kss")}));
    // Opened again with the other command: once, on top, with that command.
    recent.Add(OpenKind::Satnogs, {"/p/a.kss"});
    QCOMPARE(recent.Files(), (std::vector<RecentFile>{Satnogs("/p/a.kss"), Kiss("/p/b.kss")}));

    std::vector<std::string> many;
    for (int i = 0; i < 11; ++i) many.push_back("/q/" + std::to_string(i) + ".csv");
    recent.Add(OpenKind::Satnogs, many);
    QCOMPARE(recent.Files().size(), kRecentFileCount);
    QCOMPARE(recent.Files().front(), Satnogs("/q/10.csv"));
    QCOMPARE(recent.Files().back(), Satnogs("/q/1.csv"));

    // A relative name is kept absolute; a name with a line end is not kept.
    recent.Add(OpenKind::Kiss, {"rel.kss", "/p/bad\nname.kss"});
    QCOMPARE(recent.Files().front(), Kiss(Bytes(QDir::current().absoluteFilePath("rel.kss"))));
    QCOMPARE(recent.Files()[1], Satnogs("/q/10.csv"));

    QCOMPARE(RecentFiles(listPath).Files(), recent.Files());
}

void RecentFilesTest::unwritableListLastsForTheRun() {
    // Below a regular file: neither the folder nor the list can be made, for root too.
    QTemporaryDir dir;
    QVERIFY(WriteAll(dir.filePath("file"), "x"));
    const std::string listPath = Bytes(dir.filePath("file") + "/zelvora/recent-files");
    RecentFiles recent(listPath);
    recent.Add(OpenKind::Kiss, {"/p/a.kss"});
    QCOMPARE(recent.Files(), std::vector<RecentFile>{Kiss("/p/a.kss")});
    QVERIFY(RecentFiles(listPath).Files().empty());
}

void RecentFilesTest::captions_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("kiss");
    QTest::addColumn<QString>("caption");
    QTest::newRow("first, KISS") << 0 << "/data/pass.kss" << true << "&1 pass.kss (KISS)";
    QTest::newRow("ninth, SatNOGS") << 8 << "/data/export.csv" << false << "&9 export.csv (SatNOGS)";
    QTest::newRow("tenth takes its 0") << 9 << "/data/pass.kss" << true << "1&0 pass.kss (KISS)";
    QTest::newRow("an & of the name is shown") << 1 << "/R&D/a&b.kss" << true << "&2 a&&b.kss (KISS)";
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
    QCOMPARE(Captions(menu), (QStringList{"&1 pass-2020-07-21.kss (KISS)", "&2 satnogs-export.txt (SatNOGS)"}));
    QCOMPARE(menu->actions()[1]->toolTip(), export_);

    menu->actions()[1]->trigger();
    QVERIFY(WaitForLoad(window));
    QCOMPARE(window->Session().FileListKind(), OpenKind::Satnogs);
    QCOMPARE(window->Session().FileList(), std::vector<std::string>{Bytes(export_)});
    const TelemetryState alone = ReadAlone({{OpenKind::Satnogs, export_}});
    QVERIFY(alone.Count(FrameKind::Stm) > 0);
    QCOMPARE(window->State().Count(FrameKind::Stm), alone.Count(FrameKind::Stm));
    QCOMPARE(window.dialog->kindsAsked.size(), std::size_t{3}); // no dialog for a reopen
    QCOMPARE(Captions(menu).front(), QString("&1 satnogs-export.txt (SatNOGS)"));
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
             (QStringList{"&1 satnogs-2020-07-21.csv (SatNOGS)", "&2 pass-2020-07-21.kss (KISS)"}));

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
