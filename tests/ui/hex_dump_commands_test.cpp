// "Save Hexdump..." and the copy of the hex-dump log in the window: the file
// holds the log as the log holds it, refusals and failures are named, a small
// selection is copied at once, a large one only after a question, and its
// clipboard text then arrives after the key press has returned.
#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "hex_dump_commands.h"
#include "hex_dump_view.h"
#include "window_test_support.h"

using namespace zelvora;
using namespace zelvora::testing;

namespace {

// Dump lines past the size that is copied at once.
std::string LargeDump() {
    std::string line = "21.07.2020 09:41:12.333: ";
    for (int i = 0; i < 82; ++i) line += "C3 ";
    line += "\r\n";
    std::string dump;
    while (dump.size() <= kCopyInPlaceBytes + (kCopyInPlaceBytes >> 2)) dump += line;
    return dump;
}

QString StatusOf(const TestWindow& window) { return WidgetsOf(window).Text4->toolTip(); }

// Runs the window's events until the status line says the write has ended.
bool WaitForWrite(const TestWindow& window) {
    return QTest::qWaitFor([&window] {
        const QString status = StatusOf(window);
        return status.endsWith(" has been written") || status.startsWith("Could not write");
    }, 60000);
}

void SelectAllAndCopy(HexDumpView* view) {
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
}

} // namespace

class HexDumpCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void saveWritesTheLogAsItHoldsIt_data();
    void saveWritesTheLogAsItHoldsIt();
    void saveRefusalsAndFailuresAreNamed_data();
    void saveRefusalsAndFailuresAreNamed();
    void smallSelectionIsCopiedAtOnce();
    void largeSelectionAsksFirst_data();
    void largeSelectionAsksFirst();
    void newestCopyWins();
    void closingTheWindowWhileACopyIsMadeDropsIt();

private:
    std::unique_ptr<QTemporaryDir> folder_; // a fresh one for each test
    QDir dir_;
    QString kiss_;
};

void HexDumpCommandsTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    dir_ = QDir(folder_->path());
    kiss_ = dir_.filePath("pass.kss");
    QVERIFY(QFile::copy(SampleKiss(), kiss_));
    QGuiApplication::clipboard()->setText("before");
}

void HexDumpCommandsTest::saveWritesTheLogAsItHoldsIt_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("TLM File menu") << "menu";
    QTest::newRow("the log's context menu") << "log";
}

// The log's lines, ended CR LF as a hex-dump log file is (the view holds LF);
// an older file of that name is replaced.
void HexDumpCommandsTest::saveWritesTheLogAsItHoldsIt() {
    QFETCH(QString, where);
    TestWindow window;
    window.dialog->Select(Bytes(kiss_));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    HexDumpView* text3 = LogOf(window).Text3;
    const QString target = dir_.filePath("saved.txt");
    QVERIFY(WriteAll(target, "an older file, longer than nothing\n"));
    window.messages->savePaths.push_back(target);

    QAction* save = where == "menu" ? Control<QAction>(window.form.get(), "SaveHexDump") : text3->SaveAction();
    save->trigger();
    QVERIFY(WaitForWrite(window));
    QCOMPARE(StatusOf(window), target + " has been written");
    QCOMPARE(window.messages->saveSuggestions, QStringList{dir_.filePath("pass-hexdump.txt")});
    const QByteArray saved = ReadAll(target);
    QCOMPARE(saved, text3->Text().toLatin1().replace("\n", "\r\n"));
    QVERIFY(saved.endsWith("\r\n"));
    QCOMPARE(saved.count("\r\n"), text3->LineCount());
    QCOMPARE(dir_.entryList(QDir::Hidden | QDir::Files).filter(".saved.txt").size(), 0); // no temporary left
}

void HexDumpCommandsTest::saveRefusalsAndFailuresAreNamed_data() {
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("chosen"); // under the test's folder; empty cancels the dialog
    QTest::addColumn<QString>("status"); // the start of the status line's message; empty when it stays
    QTest::newRow("empty log") << false << "x.txt" << kEmptyHexDump;
    QTest::newRow("dialog cancelled") << true << "" << "";
    QTest::newRow("an input file") << true << "pass.kss" << "The hex dump would replace ";
    QTest::newRow("a missing folder") << true << "missing/x.txt" << "Could not write ";
}

void HexDumpCommandsTest::saveRefusalsAndFailuresAreNamed() {
    QFETCH(bool, loaded);
    QFETCH(QString, chosen);
    QFETCH(QString, status);
    TestWindow window;
    if (loaded) {
        window.dialog->Select(Bytes(kiss_));
        window->MenuFileOpen_Click();
        QVERIFY(WaitForLoad(window));
    }
    const QString before = StatusOf(window);
    if (!chosen.isEmpty()) window.messages->savePaths.push_back(dir_.filePath(chosen));
    Control<QAction>(window.form.get(), "SaveHexDump")->trigger();
    if (status.startsWith("Could not")) QVERIFY(WaitForWrite(window));
    QCoreApplication::processEvents();

    if (status.isEmpty()) QCOMPARE(StatusOf(window), before);
    else QVERIFY2(StatusOf(window).startsWith(status), qPrintable(StatusOf(window)));
    QCOMPARE(window.messages->saveSuggestions.size(), loaded ? 1 : 0);
    QCOMPARE(ReadAll(kiss_), ReadAll(SampleKiss()));
    QCOMPARE(dir_.entryList(QDir::Files | QDir::Hidden), QStringList{"pass.kss"});
}

void HexDumpCommandsTest::smallSelectionIsCopiedAtOnce() {
    TestWindow window;
    window.dialog->Select(Bytes(kiss_));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    HexDumpView* text3 = LogOf(window).Text3;
    SelectAllAndCopy(text3);
    QCOMPARE(QGuiApplication::clipboard()->text(), text3->Text());
    QVERIFY(window.messages->messages.isEmpty());
}

void HexDumpCommandsTest::largeSelectionAsksFirst_data() {
    QTest::addColumn<int>("answer"); // -1: the question closed unanswered
    QTest::newRow("closed") << -1;
    QTest::newRow("save to file") << 0;
    QTest::newRow("copy anyway") << 1;
    QTest::newRow("cancel") << 2;
}

void HexDumpCommandsTest::largeSelectionAsksFirst() {
    QFETCH(int, answer);
    TestWindow window;
    HexDumpView* text3 = LogOf(window).Text3;
    text3->Append(LargeDump());
    const QString text = text3->Text();
    const QString target = dir_.filePath("selection.txt");
    window.messages->choices.push_back(answer);
    window.messages->savePaths.push_back(target);

    SelectAllAndCopy(text3);
    QCOMPARE(window.messages->answersOffered.size(), std::size_t{1});
    QCOMPARE(window.messages->answersOffered[0], (QStringList{"&Save to File...", "&Copy Anyway", "Cancel"}));
    QVERIFY(window.messages->messages[0].startsWith(QString(kCopyQuestionTitle) + ": The selection holds "));
    // Whatever the answer, the key press returns before any clipboard text exists.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
    if (answer == 1) {
        QVERIFY(StatusOf(window).startsWith("Preparing the copy of "));
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text().size(), text.size(), 60000);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        QVERIFY(StatusOf(window).endsWith(" is on the clipboard"));
    } else if (answer == 0) {
        QVERIFY(WaitForWrite(window));
        QCOMPARE(ReadAll(target), text.toLatin1().replace("\n", "\r\n"));
    }
    QCoreApplication::processEvents();
    if (answer != 1) QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
    if (answer != 0) QVERIFY(!QFile::exists(target));
}

// A small copy made while a large one is being prepared is what the
// clipboard keeps.
void HexDumpCommandsTest::newestCopyWins() {
    TestWindow window;
    HexDumpView* text3 = LogOf(window).Text3;
    text3->Append(LargeDump());
    window.messages->choices.push_back(1);
    SelectAllAndCopy(text3);
    QTest::keyClick(text3, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(text3, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(text3, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), text3->Line(0));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(QGuiApplication::clipboard()->text(), text3->Line(0));
}

void HexDumpCommandsTest::closingTheWindowWhileACopyIsMadeDropsIt() {
    {
        TestWindow window;
        HexDumpView* text3 = LogOf(window).Text3;
        for (int i = 0; i < 8; ++i) text3->Append(LargeDump());
        window.messages->choices.push_back(1);
        SelectAllAndCopy(text3);
    }
    QCoreApplication::processEvents();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
}

QTEST_MAIN(HexDumpCommandsTest)
#include "hex_dump_commands_test.moc"
