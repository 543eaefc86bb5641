// The main window after start-up: controls, captions, units, geometry, and
// what conf.ini beside the program does to it.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "core/field_table.h"
#include "chart/field_chart.h"
#include "field_grid.h"
#include "field_selection.h"
#include "log_tab.h"
#include "tab_control.h"
#include "window_colors.h"
#include "hex_dump_view.h"
#include "window_test_support.h"

using namespace zelvora;
using namespace zelvora::testing;

// Qt Test runs each private slot as one test function, and each test builds its own TestWindow, so
// no window state carries over from one test to the next.
class Form1StartupTest : public QObject {
    Q_OBJECT
private slots:
    void gridShowsTheFieldTableAndNothingElse();
    void controlsHaveTheirStartSettings();
    void geometryFollowsTheLayout();
    void menusCarryTheirNamesAndCaptions();
    void everyCommandHasItsOwnMnemonic();
    // Qt Test pairs this data function with confIniSettings by the "_data" suffix and runs
    // confIniSettings once per row it adds.
    void confIniSettings_data();
    void confIniSettings();
};

void Form1StartupTest::gridShowsTheFieldTableAndNothingElse() {
    TestWindow window;
    const GridControls grid = GridOf(window);
    // The field's own index, not its position in kFields, picks the button, edit box and label, so
    // the three arrays are indexed by field number.
    for (const FieldSpec& field : kFields) {
        const auto i = static_cast<std::size_t>(field.index);
        // The QString is built from the caption's data and size, so exactly the caption's
        // characters are compared.
        QCOMPARE(grid.Option1[i]->text(), QString::fromLatin1(field.caption.data(), field.caption.size()));
        QCOMPARE(grid.Option1[i]->property("index").toInt(), field.index);
        QVERIFY(!grid.Option1[i]->isChecked());
        QVERIFY(grid.Text1[i]->text().isEmpty());
        // Each edit box starts empty and uses kWindowColor as its base colour.
        QCOMPARE(grid.Text1[i]->palette().color(QPalette::Base), kWindowColor);
    }
    // Units for fields 0 to 13 are checked in order: six without a unit, three mA/V pairs, then
    // two C.
    const QStringList units = {"", "", "", "", "", "", "mA", "V", "mA", "V", "mA", "V", "C", "C"};
    for (int i = 0; i < units.size(); ++i) QCOMPARE(grid.Label2[i]->text(), units[i]);
    // Past index 13 only some labels are checked: 39 and 34 carry units, while 35, 36, 40 and 44
    // must be empty.
    QCOMPARE(grid.Label2[39]->text(), QString("ms"));
    QCOMPARE(grid.Label2[34]->text(), QString::fromUtf8("\u00B5T"));
    for (int i : {35, 36, 40, 44}) QVERIFY(grid.Label2[i]->text().isEmpty());

    QCOMPARE(grid.Option1[3]->toolTip(), QString("square root of the summary of squared spin rate for each axis"));
    QCOMPARE(grid.Option1[25]->toolTip(), QString("If you press Shift and Click you can see XY-Graphs"));
    // Fields 25 and 26 share one tooltip, and field 24 beside them has none.
    QCOMPARE(grid.Option1[26]->toolTip(), grid.Option1[25]->toolTip());
    QVERIFY(grid.Option1[24]->toolTip().isEmpty());

    // The arrays are found by name and index as well.
    QCOMPARE(window->findChildren<QRadioButton*>("Option1").size(), kFieldCount);
    // Every element of an array carries the same object name, so a search by name finds exactly
    // kFieldCount widgets of each kind.
    QCOMPARE(window->findChildren<QLineEdit*>("Text1").size(), kFieldCount);
    QCOMPARE(window->findChildren<QLabel*>("Label2").size(), kFieldCount);
    QCOMPARE(window->State().Count(FrameKind::Stm), 0);
    // -1 means that no field is chosen.
    QCOMPARE(ChosenFieldOf(window), -1); // no field selected yet
}

void Form1StartupTest::controlsHaveTheirStartSettings() {
    TestWindow window;
    const Form1Widgets& w = WidgetsOf(window);
    // The title is compared exactly, including its trailing spaces.
    QCOMPARE(window->windowTitle(), QString("Zelvora Telemetry Beacon Decoder (Harnox)   "));
    QVERIFY(!window->windowIcon().isNull());
    QCOMPARE(w.SSTab1->count(), 4);
    QCOMPARE(w.SSTab1->tabText(0), QString("HK Telemetry"));
    QCOMPARE(w.SSTab1->tabText(1), QString("Camera"));
    QCOMPARE(w.SSTab1->tabText(2), QString("Hexdump"));
    QCOMPARE(w.SSTab1->tabText(3), QString("Limits"));
    QCOMPARE(w.SSTab1->currentIndex(), 0);
    QCOMPARE(GridOf(window).Frame2->title(), QString("STM32"));
    // The two status boxes are read-only and frameless and start empty.
    for (QLineEdit* box : {w.Text2, w.Text4}) {
        QVERIFY(box->text().isEmpty());
        QVERIFY(box->isReadOnly());
        QVERIFY(!box->hasFrame());
    }
    // The status text is black: the grey of old was hard to read on the window colour.
    QCOMPARE(w.Text4->palette().color(QPalette::Text), QColor(0, 0, 0));
    // alignment() combines horizontal and vertical flags, so only the right-alignment bit is
    // tested.
    QVERIFY(w.Text2->alignment() & Qt::AlignRight);
    QVERIFY(w.Label1->text().isEmpty());
    QVERIFY(w.Label6->text().isEmpty());
    QCOMPARE(w.Label5->text(), QString("RX Time:"));
    QCOMPARE(w.Label1->palette().color(QPalette::WindowText), QColor(0, 0, 192));
    QVERIFY(w.Label1->font().bold());
    QVERIFY(w.Frame1->title().isEmpty());
    QCOMPARE(w.Check1->text(), QString("B"));
    QVERIFY(w.Check1->isChecked());
    QCOMPARE(w.Command1->text(), QString("S"));
    QVERIFY(!w.Command1->isHidden());
    QCOMPARE(w.MSChart2->toolTip(), QString("graphical value"));
    // The scroll bar starts at its minimum of 1, and a step or a page moves it by 1.
    QCOMPARE(w.HScroll1->minimum(), 1);
    QCOMPARE(w.HScroll1->value(), 1);
    QCOMPARE(w.HScroll1->singleStep(), 1);
    QCOMPARE(w.HScroll1->pageStep(), 1);
    // Picture2 and List3 exist from the start but stay hidden, and the list holds no items.
    QVERIFY(w.Picture2->isHidden());
    QVERIFY(w.List3->isHidden());
    QCOMPARE(w.List3->count(), 0);
    QVERIFY(LogOf(window).Text3->Text().isEmpty());
    QVERIFY(LogOf(window).Text5->toPlainText().isEmpty());
}

void Form1StartupTest::geometryFollowsTheLayout() {
    TestWindow window;
    // The window is shown, and the test waits until it is exposed, so that the layouts have run
    // before any geometry is measured.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
    const Form1Widgets& w = WidgetsOf(window);
    // The design at 100 % where the screen has room for it (the offscreen
    // platform's screen has); the window itself can be resized and maximized
    // (tests/ui/form1_fit_test.cpp follows it on screens of other sizes).
    QCOMPARE(w.central->size(), QSize(702, 712));
    // A minimum width below the maximum width means the window's width is not fixed.
    QVERIFY(window->minimumSize().width() < window->maximumSize().width());
    QVERIFY(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(window->windowFlags() & Qt::WindowMinimizeButtonHint);

    // at() maps a widget's origin into the central widget's coordinates, so nested widgets compare
    // in one frame; for example, Frame2 inside the tab control lands at 16,32.
    const auto at = [&w](const QWidget* widget) { return QRect(widget->mapTo(w.central, QPoint(0, 0)), widget->size()); };
    QCOMPARE(at(w.SSTab1), QRect(8, 8, 689, 345));
    // Frames of the tab stand where the tab control's corner puts them, tab strip included.
    QCOMPARE(at(GridOf(window).Frame2), QRect(16, 32, 673, 217));
    QCOMPARE(at(GridOf(window).Frame4), QRect(16, 256, 673, 89));
    const GridControls grid = GridOf(window);
    // geometry() is relative to the parent frame, not to the central widget as at() is.
    QCOMPARE(grid.Option1[0]->geometry(), QRect(8, 16, 121, 17));
    QCOMPARE(grid.Text1[29]->geometry(), QRect(584, 80, 49, 19)); // row 5, column 3
    QCOMPARE(grid.Text1[34]->width(), 97); // twice as wide as the others (49)
    QCOMPARE(grid.Label2[39]->geometry(), QRect(416, 32, 25, 17));
    QCOMPARE(grid.Option1[44]->geometry(), QRect(8, 64, 121, 17));
    // Field 34's unit label and the hidden controls lie beyond the right edge.
    QVERIFY(at(grid.Label2[34]).left() >= w.central->width());
    QVERIFY(at(w.List3).left() >= w.central->width());
    QCOMPARE(at(w.Frame1), QRect(8, 376, 689, 297));
    QCOMPARE(w.MSChart2->geometry(), QRect(8, 16, 673, 273));
    QCOMPARE(w.Check1->geometry(), QRect(656, 272, 25, 17));
    QCOMPARE(at(w.Text4), QRect(48, 680, 473, 19));
    QCOMPARE(at(w.Text2), QRect(536, 680, 65, 19));
    QCOMPARE(at(w.HScroll1), QRect(608, 680, 89, 25));
    QCOMPARE(at(w.Command1), QRect(8, 680, 33, 21));
    QCOMPARE(at(w.Label6), QRect(512, 360, 185, 17));
    QCOMPARE(at(LogOf(window).Text3).topLeft(), QPoint(16, 40));
    // The screenshot canvas covers the client area.
    QCOMPARE(w.Picture2->geometry(), w.central->rect());
}

void Form1StartupTest::menusCarryTheirNamesAndCaptions() {
    TestWindow window;
    // Each pair is an action's object name and its caption; the & marks the mnemonic letter.
    const QList<std::pair<const char*, const char*>> items = {
        {"MenuFileOpen", "&Open Kissfile"}, {"MnuOpenServerlog", "Open &SatNOGS CSV"},
        {"MnuConnectKissTcp", "&Connect KISS TCP..."}, {"MnuLoadLimits", "Load &Limits..."},
        {"MnuClearLimits", "Cl&ear Limits"}, {"MnuOpenArchive", "Open &Archive..."},
        {"MnuCloseArchive", "Close Arc&hive"}, {"MnuFetchSatnogsDb", "Fetch from SatNOGS &DB..."},
        {"MenuFileExit", "E&xit"},
        {"WriteCSVFile", "Write &CSV File"}, {"WriteTLMFile", "Write &TLM File"},
        {"WriteAVRCSVFile", "Write &AVR CSV File"}, {"SaveHexDump", "Save &Hexdump..."},
        {"ExportFields", "Export &Fields..."}, {"ExportInflux", "Export to &InfluxDB..."}, {"MnuInfo", "&Info"}};
    for (const auto& [name, caption] : items) {
        auto* action = window->findChild<QAction*>(name);
        // QVERIFY2 reports the missing name and ends the test before the null pointer could be
        // used.
        QVERIFY2(action, name);
        QCOMPARE(action->text(), QString(caption));
    }
    auto* file = window->findChild<QMenu*>("MnuFile");
    auto* settings = window->findChild<QMenu*>("MnuSettings");
    // Both menus must exist before their titles are read, and the QVERIFY returns early if either
    // is missing.
    QVERIFY(file && settings);
    QCOMPARE(file->title(), QString("&File"));
    QCOMPARE(settings->title(), QString("&TLM File"));
    // Open Kissfile, Open SatNOGS CSV, Connect KISS TCP, Open Archive, Close
    // Archive, Fetch from SatNOGS DB, Load Limits, Clear Limits, Recent Files, Exit.
    QCOMPARE(file->actions().size(), 10);
    QCOMPARE(file->actions()[2], window->findChild<QAction*>("MnuConnectKissTcp"));
    QCOMPARE(file->actions()[3], window->findChild<QAction*>("MnuOpenArchive"));
    QCOMPARE(file->actions()[4], window->findChild<QAction*>("MnuCloseArchive"));
    QCOMPARE(file->actions()[5], window->findChild<QAction*>("MnuFetchSatnogsDb"));
    QCOMPARE(file->actions()[6], window->findChild<QAction*>("MnuLoadLimits"));
    QCOMPARE(file->actions()[7], window->findChild<QAction*>("MnuClearLimits"));
    // Entry 8 is the submenu's own action, so its menu() is compared instead of the action itself.
    QCOMPARE(file->actions()[8]->menu(), window->findChild<QMenu*>("MnuRecentFiles"));
    // The three writers of the records, the hex-dump log's, then below a
    // separator the exports of chosen fields and of InfluxDB points.
    QCOMPARE(settings->actions().size(), 7);
    QCOMPARE(settings->actions()[3], window->findChild<QAction*>("SaveHexDump"));
    QVERIFY(settings->actions()[4]->isSeparator());
    QCOMPARE(settings->actions()[5], window->findChild<QAction*>("ExportFields"));
    QCOMPARE(settings->actions()[6], window->findChild<QAction*>("ExportInflux"));
    // Info is a command on the menu bar itself.
    QVERIFY(window->menuBar()->actions().contains(window->findChild<QAction*>("MnuInfo")));
}

void Form1StartupTest::everyCommandHasItsOwnMnemonic() {
    TestWindow window;
    // The bar's own actions form the first list, and the action list of each drop-down menu is
    // added after it, so letters only have to differ within one menu, not across menus.
    QList<QList<QAction*>> menus{window->menuBar()->actions()};
    for (QAction* action : window->menuBar()->actions())
        if (action->menu()) menus << action->menu()->actions();
    for (const QList<QAction*>& actions : menus) {
        QString letters;
        for (const QAction* action : actions) {
            // Separators have no caption and therefore no mnemonic.
            if (action->isSeparator()) continue;
            const QString text = action->text();
            const qsizetype at = text.indexOf('&');
            // The caption needs a character after the &, and that character must not be a second
            // &, because "&&" shows a literal ampersand instead of marking a letter.
            QVERIFY2(at >= 0 && at + 1 < text.size() && text[at + 1] != '&', qPrintable(text));
            QVERIFY2(text.indexOf('&', at + 1) < 0, qPrintable(text)); // one only
            // Letters are compared in lower case, so "&S" and "&s" clash; "&Open Kissfile" takes
            // o, and "Open &SatNOGS CSV" takes s.
            const QChar letter = text[at + 1].toLower();
            QVERIFY2(!letters.contains(letter), qPrintable(text + " repeats " + letter));
            letters += letter;
        }
    }
}

void Form1StartupTest::confIniSettings_data() {
    // A null QByteArray writes no file, while QByteArray("") writes an empty one; confIniSettings
    // tells the two apart with isNull().
    QTest::addColumn<QByteArray>("conf");      // null: no conf.ini at all
    QTest::addColumn<QString>("imageFolder");  // "<program>/" stands for the default
    QTest::addColumn<bool>("buttonVisible");

    QTest::newRow("no conf.ini") << QByteArray() << "<program>/" << true;
    QTest::newRow("empty file") << QByteArray("") << "<program>/" << true;
    QTest::newRow("screenshot other than yes hides") << QByteArray("SCREENSHOT=NO\r\n") << "<program>/" << false;
    QTest::newRow("screenshot empty hides") << QByteArray("SCREENSHOT=\r\n") << "<program>/" << false;
    // Keys and the yes value are matched in any case, and spaces around the = are dropped.
    QTest::newRow("screenshot yes in any case") << QByteArray("screenshot = yEs\r\n") << "<program>/" << true;
    // The path keeps its inner space and its case, and only the spaces at its ends are trimmed.
    QTest::newRow("comment, lower-case key, mixed-case folder keeps its case")
        << QByteArray("# settings\r\nimage_path = /data/Shots/Pass 12/ \r\nSCREENSHOT=no\r\n")
        << "/data/Shots/Pass 12/" << false;
    // Only a # in the first column starts a comment; here the key reads as "#IMAGE_PATH", which is
    // unknown and so ignored.
    QTest::newRow("spaces before # make no comment")
        << QByteArray("  #IMAGE_PATH=/nowhere/\r\n") << "<program>/" << true;
    // The line is split at its first =, so "/a=b/c/" survives whole.
    QTest::newRow("value keeps further =") << QByteArray("IMAGE_PATH= /a=b/c/ ") << "/a=b/c/" << true;
    // LF, CR and CR LF each end a line, and a later line overrides an earlier one: the folder is
    // /second/ and SCREENSHOT=YES shows the button.
    QTest::newRow("last line wins")
        << QByteArray("IMAGE_PATH=/first/\nSCREENSHOT=NO\rIMAGE_PATH=/second/\r\nSCREENSHOT=YES")
        << "/second/" << true;
    // An empty value replaces the default folder with an empty string.
    QTest::newRow("empty value is taken") << QByteArray("IMAGE_PATH=\r\n") << "" << true;
    QTest::newRow("line without = and unknown key skipped")
        << QByteArray("IMAGE_PATH\r\nCOLOR=red\r\nIMAGE_PATH=/x/\r\n") << "/x/" << true;
}

void Form1StartupTest::confIniSettings() {
    QFETCH(QByteArray, conf);
    QFETCH(QString, imageFolder);
    QFETCH(bool, buttonVisible);
    // The temporary directory serves as the program's folder and is removed when the test ends.
    QTemporaryDir program;
    QVERIFY(program.isValid());
    if (!conf.isNull()) {
        QFile file(program.path() + "/conf.ini");
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The QFile closes when its block ends, so the text is on disk before the window is built.
        file.write(conf);
    }
    TestWindow window(program.path());
    // The "<program>" placeholder becomes the temporary folder, so the default reads as that
    // folder followed by "/".
    imageFolder.replace("<program>", program.path());
    QCOMPARE(QString::fromStdString(window->ImageFolder()), imageFolder);
    // isHidden is used instead of isVisible because the window is never shown here, and isVisible
    // would be false for every row.
    QCOMPARE(!WidgetsOf(window).Command1->isHidden(), buttonVisible);
}

// QTEST_MAIN supplies main(), and the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(Form1StartupTest)
#include "form1_startup_test.moc"
