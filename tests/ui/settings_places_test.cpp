// Where the window finds conf.ini and its screenshot folder: beside the
// program when conf.ini is there, else the user's configuration folder; the
// program's folder for pictures only when it is writable.
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "settings_places.h"
#include "window_test_support.h"

using namespace zelvora;
using namespace zelvora::testing;

// Cases for choosing conf.ini and the picture folder, from the function alone and through whole
// windows.
class SettingsPlacesTest : public QObject {
    Q_OBJECT
private slots:
    void places_data();
    void places();
    void configHomeFollowsXdgConfigHome();
    void newKeysGoToTheUserFolderWhenNoneLiesBesideTheProgram();
    void settingsBesideTheProgramWinAndTheUserFolderStaysUntouched();
    void unwritableProgramFolderTakesPicturesFolder();
};

// Across the four rows, conf.ini is read beside the program whenever one is there, and pictures go
// to the program folder only when it is writable, else to <root>/Pictures.
void SettingsPlacesTest::places_data() {
    QTest::addColumn<QString>("programFolder"); // below <root>
    QTest::addColumn<bool>("confBesideProgram");
    QTest::addColumn<bool>("programWritable");   // the injected check's answer
    QTest::addColumn<QString>("confPath");
    QTest::addColumn<QString>("imageFolder");

    // The user's conf.ini sits under the config home in a "zelvora" folder:
    // <root>/config/zelvora/conf.ini.
    QTest::newRow("installed: no conf.ini beside the program, folder not writable")
        << "/bin" << false << false << "<root>/config/zelvora/conf.ini" << "<root>/Pictures";
    QTest::newRow("build folder: conf.ini beside the program")
        << "/bin" << true << true << "<root>/bin/conf.ini" << "<root>/bin";
    QTest::newRow("build folder without conf.ini: new keys go to the user's folder")
        << "/bin" << false << true << "<root>/config/zelvora/conf.ini" << "<root>/bin";
    // Writability decides only the picture folder: the conf.ini beside a read-only program is
    // still the one used.
    QTest::newRow("conf.ini beside a read-only program is still read")
        << "/bin" << true << false << "<root>/bin/conf.ini" << "<root>/Pictures";
}

void SettingsPlacesTest::places() {
    QFETCH(QString, programFolder);
    QFETCH(bool, confBesideProgram);
    QFETCH(bool, programWritable);
    QFETCH(QString, confPath);
    QFETCH(QString, imageFolder);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString program = root.path() + programFolder;
    QVERIFY(QDir().mkpath(program));
    if (confBesideProgram) QVERIFY(WriteAll(program + "/conf.ini", "SCREENSHOT=YES\r\n"));
    // A conf.ini in the user's folder never hides one beside the program.
    QVERIFY(QDir().mkpath(root.path() + "/config/zelvora"));
    // Written in every row, so rows with conf.ini beside the program show this one does not take
    // precedence.
    QVERIFY(WriteAll(root.path() + "/config/zelvora/conf.ini", "SCREENSHOT=NO\r\n"));

    QStringList asked;
    // The arguments are the program folder, the config home, the pictures folder and a check for
    // writability that records each folder it is asked about.
    const SettingsPlaces places = FindSettingsPlaces(
        {program, root.path() + "/config", root.path() + "/Pictures", [&](const QString& folder) {
             asked << folder;
             return programWritable;
         }});
    // "<root>" in the expected paths is replaced with the temporary folder this row uses.
    QCOMPARE(places.confPath, QString(confPath).replace("<root>", root.path()));
    QCOMPARE(places.imageFolder, QString(imageFolder).replace("<root>", root.path()));
    // The writability check is asked once per call, about the program folder only, whether or not
    // conf.ini lies beside it.
    QCOMPARE(asked, QStringList{program});
}

void SettingsPlacesTest::configHomeFollowsXdgConfigHome() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    const QString found = UserConfigHome();
    // XDG_CONFIG_HOME is restored before the comparison, which returns from the slot when it
    // fails.
    qputenv("XDG_CONFIG_HOME", before);
    QCOMPARE(found, home.path());
}

void SettingsPlacesTest::newKeysGoToTheUserFolderWhenNoneLiesBesideTheProgram() {
    QTemporaryDir program;
    QTemporaryDir home;
    QVERIFY(program.isValid() && home.isValid());
    // Neither "fresh" nor anything below it exists yet: the window has to create the folders to
    // save a key.
    const QString userConf = home.path() + "/fresh/zelvora/conf.ini"; // no folder yet
    {
        // The block ends this window's life before its saved file is read below.
        TestWindow window(program.path(), home.path() + "/fresh");
        window.dialog->Select(Bytes(SampleKiss()));
        window->MenuFileOpen_Click();
        QVERIFY(WaitForLoad(window));
    }
    // The file holds exactly one line, LAST_FOLDER with the samples folder, ended by "\r\n".
    QCOMPARE(ReadAll(userConf), "LAST_FOLDER=" + QFile::encodeName(SamplesDir()) + "\r\n");
    QVERIFY(!QFile::exists(program.filePath("conf.ini")));

    // The next run reads it there, with the keys the user added.
    QVERIFY(WriteAll(userConf, ReadAll(userConf) + "SCREENSHOT=NO\r\n"));
    TestWindow next(program.path(), home.path() + "/fresh");
    // SCREENSHOT=NO, added by hand, is read on the next run: the screenshot button is hidden.
    QVERIFY(WidgetsOf(next).Command1->isHidden());
    next->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(next));
    // The open dialog starts in the LAST_FOLDER saved by the first run.
    QCOMPARE(next.dialog->startFolders, QStringList{SamplesDir()});
}

void SettingsPlacesTest::settingsBesideTheProgramWinAndTheUserFolderStaysUntouched() {
    QTemporaryDir program;
    QTemporaryDir home;
    QVERIFY(program.isValid() && home.isValid());
    QVERIFY(WriteAll(program.filePath("conf.ini"), "SCREENSHOT=NO\r\n"));
    QVERIFY(QDir().mkpath(home.path() + "/zelvora"));
    const QByteArray userSettings = "SCREENSHOT=YES\r\nLAST_FOLDER=/elsewhere\r\n";
    QVERIFY(WriteAll(home.path() + "/zelvora/conf.ini", userSettings));

    TestWindow window(program.path(), home.path());
    // The hidden button shows the SCREENSHOT=NO beside the program won over the user's YES.
    QVERIFY(WidgetsOf(window).Command1->isHidden());
    window.dialog->Select(Bytes(SampleKiss()));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    // The user's LAST_FOLDER is not used either: the first dialog starts with an empty folder.
    QCOMPARE(window.dialog->startFolders, QStringList{QString()});
    // The new key is appended after the line already in the program's conf.ini.
    QCOMPARE(ReadAll(program.filePath("conf.ini")), "SCREENSHOT=NO\r\nLAST_FOLDER=" + QFile::encodeName(SamplesDir()) + "\r\n");
    // The user's conf.ini is left byte for byte as written.
    QCOMPARE(ReadAll(home.path() + "/zelvora/conf.ini"), userSettings);
}

void SettingsPlacesTest::unwritableProgramFolderTakesPicturesFolder() {
    // A program folder below a regular file cannot take files, for root too.
    QTemporaryDir dir;
    QVERIFY(WriteAll(dir.filePath("file"), "x"));
    TestWindow window(dir.filePath("file") + "/bin");
    // With the program folder unwritable, pictures go to the scratch Pictures folder, returned
    // with a trailing "/".
    QCOMPARE(QString::fromStdString(window->ImageFolder()), window.scratchHome.path() + "/Pictures/");
    // The screenshot works out of the box: the pictures folder is made for it.
    QVERIFY(!QFileInfo::exists(window.scratchHome.path() + "/Pictures"));
    window.dialog->Select(Bytes(SampleKiss()));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    window->Command1_Click();
    // On failure the message shows the status line and every recorded message, to tell why no
    // picture was written.
    QVERIFY2(QFileInfo::exists(window.scratchHome.path() + "/Pictures/pass-2020-07-21.png"),
             qPrintable(WidgetsOf(window).Text4->text() + " " + window.messages->messages.join(" ")));

    // An IMAGE_PATH of the user's conf.ini still wins over the default.
    QVERIFY(QDir().mkpath(window.scratchHome.path() + "/config/zelvora"));
    QVERIFY(WriteAll(window.scratchHome.path() + "/config/zelvora/conf.ini", "IMAGE_PATH=/srv/shots/\r\n"));
    // Its conf.ini is looked for in the same config folder the first window used, where IMAGE_PATH
    // was just written.
    TestWindow configured(dir.filePath("file") + "/bin", window.scratchHome.path() + "/config");
    // The folder comes back as written in IMAGE_PATH, its trailing "/" kept.
    QCOMPARE(QString::fromStdString(configured->ImageFolder()), QString("/srv/shots/"));
}

QTEST_MAIN(SettingsPlacesTest)
#include "settings_places_test.moc"
