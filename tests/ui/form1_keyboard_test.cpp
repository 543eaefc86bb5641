// Records by keyboard: the Record menu's shortcuts work wherever the focus
// is and move the record view exactly as the scroll bar's arrows and ends
// do; an editable text box keeps those keys; Tab reaches the scroll bar.
// Every shortcut and menu key of the window is in the README and the man page.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QtTest>

#include "chart/field_chart.h"
#include "field_grid.h"
#include "log_tab.h"
#include "tab_control.h"
#include "hex_dump_view.h"
#include "window_test_support.h"

using namespace zelvora;
using namespace zelvora::testing;

namespace {

// What the record view shows, to compare two windows.
QStringList Shown(Form1* window) {
    const Form1Widgets& w = WidgetsOf(window);
    QStringList shown{QString::number(w.HScroll1->value()), w.Text2->text(), w.Label1->text(), w.Label6->text(),
                      QString::number(w.MSChart2->RowCount())};
    for (QLineEdit* box : GridOf(window).Text1) shown << box->text();
    return shown;
}

} // namespace

class Form1KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void recordMenuNamesTheShortcuts();
    void shortcutsMoveLikeTheScrollBar_data();
    void shortcutsMoveLikeTheScrollBar();
    void editableTextBoxKeepsTheKeys();
    void tabReachesTheScrollBar();
    void everyKeyIsDocumented();
};

void Form1KeyboardTest::recordMenuNamesTheShortcuts() {
    TestWindow window;
    auto* menu = window->findChild<QMenu*>("MnuRecord");
    QVERIFY(menu);
    QCOMPARE(menu->title(), QString("&Record"));
    QStringList items;
    for (QAction* action : menu->actions())
        items << action->objectName() + " " + action->text() + " " + action->shortcut().toString();
    // The record limit follows the steps, apart from them and without a key; the X-Y plot apart again.
    QCOMPARE(items, (QStringList{"MnuRecordPrevious &Previous PgUp", "MnuRecordNext &Next PgDown",
                                 "MnuRecordFirst &First Ctrl+Home", "MnuRecordLast &Last Ctrl+End", "  ",
                                 "MnuRecordLimit &Record Limit (MAX_RECORDS)... ", "  ", "MnuPlotXy Plot &X-Y... "}));
    // On the menu bar between "TLM File" and "Info".
    QStringList bar;
    for (QAction* action : window->menuBar()->actions()) bar << action->text();
    QCOMPARE(bar, (QStringList{"&File", "&TLM File", "&Record", "&Info"}));
}

void Form1KeyboardTest::shortcutsMoveLikeTheScrollBar_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("barAction");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("start");
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Page Down on an option button") << int(Qt::Key_PageDown) << none << int(QAbstractSlider::SliderSingleStepAdd) << "option" << 3;
    QTest::newRow("Page Up on the chart") << int(Qt::Key_PageUp) << none << int(QAbstractSlider::SliderSingleStepSub) << "chart" << 3;
    QTest::newRow("Ctrl+Home on a value box") << int(Qt::Key_Home) << ctrl << int(QAbstractSlider::SliderToMinimum) << "value" << 5;
    QTest::newRow("Ctrl+End on the scroll bar") << int(Qt::Key_End) << ctrl << int(QAbstractSlider::SliderToMaximum) << "bar" << 2;
    QTest::newRow("Page Up at the first record") << int(Qt::Key_PageUp) << none << int(QAbstractSlider::SliderSingleStepSub) << "option" << 1;
    QTest::newRow("Page Down at the last record") << int(Qt::Key_PageDown) << none << int(QAbstractSlider::SliderSingleStepAdd) << "check" << 9999;
}

void Form1KeyboardTest::shortcutsMoveLikeTheScrollBar() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, barAction);
    QFETCH(QString, focus);
    QFETCH(int, start);

    // One window moved by the scroll bar, one by the keyboard, from the same place.
    TestWindow byBar;
    TestWindow byKey;
    for (TestWindow* window : {&byBar, &byKey}) {
        window->dialog->Select(Bytes(SampleKiss()));
        (*window)->MenuFileOpen_Click();
        QVERIFY(WaitForLoad((*window)));
        WidgetsOf((*window)).HScroll1->setValue(start);
    }
    QVERIFY(byKey->State().Count(FrameKind::Stm) >= 5);
    QCOMPARE(Shown(byKey.form.get()), Shown(byBar.form.get()));

    ShowActive(byKey.form.get());
    const Form1Widgets& w = WidgetsOf(byKey);
    QWidget* target = focus == "option" ? static_cast<QWidget*>(GridOf(byKey).Option1[7])
                      : focus == "chart" ? static_cast<QWidget*>(w.MSChart2)
                      : focus == "value" ? static_cast<QWidget*>(GridOf(byKey).Text1[3])
                      : focus == "check" ? static_cast<QWidget*>(w.Check1)
                                         : static_cast<QWidget*>(w.HScroll1);
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    WidgetsOf(byBar).HScroll1->triggerAction(QAbstractSlider::SliderAction(barAction));
    QCOMPARE(Shown(byKey.form.get()), Shown(byBar.form.get()));
    // Only the record moves: the selection and its chart stay.
    QVERIFY(GridOf(byKey).Option1[1]->isChecked());
    QCOMPARE(w.MSChart2->LegendTexts(), QStringList{"Config"});
}

void Form1KeyboardTest::editableTextBoxKeepsTheKeys() {
    TestWindow window;
    window.dialog->Select(Bytes(SampleKiss()));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    ShowActive(window.form.get());
    WidgetsOf(window).HScroll1->setValue(3);
    WidgetsOf(window).SSTab1->setCurrentIndex(2);
    HexDumpView* log = LogOf(window).Text3;
    log->setFocus();
    QCOMPARE(log->CursorPosition(), HexDumpView::Position{});
    const QStringList before = Shown(window.form.get());

    QTest::keyClick(log, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(log, Qt::Key_PageUp);
    QCOMPARE(Shown(window.form.get()), before);
    // The keys went to the log: its cursor left the start.
    QVERIFY(log->CursorPosition().line > 0);
    QVERIFY(log->CursorPosition().line < log->LineCount() - 1);

    // The same keys elsewhere move the record again.
    GridOf(window).Option1[0]->setFocus();
    QTest::keyClick(GridOf(window).Option1[0], Qt::Key_PageDown);
    QCOMPARE(WidgetsOf(window).HScroll1->value(), 4);
}

void Form1KeyboardTest::tabReachesTheScrollBar() {
    TestWindow window;
    window.dialog->Select(Bytes(SampleKiss()));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    ShowActive(window.form.get());
    QScrollBar* bar = WidgetsOf(window).HScroll1;
    GridOf(window).Option1[0]->setFocus();
    for (int presses = 0; presses < 200 && QApplication::focusWidget() != bar; ++presses)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(bar));
    // With the focus there the record keys step through the records.
    QTest::keyClick(bar, Qt::Key_PageDown);
    QCOMPARE(bar->value(), 2);
    QCOMPARE(WidgetsOf(window).Text2->text(), QString("#2 / %1").arg(window->State().Count(FrameKind::Stm)));
}

// A key added to the window without a word in the documentation shows here.
void Form1KeyboardTest::everyKeyIsDocumented() {
    TestWindow window;
    QStringList keys;
    for (const QAction* action : window->findChildren<QAction*>())
        if (!action->shortcut().isEmpty()) keys << action->shortcut().toString();
    for (const QShortcut* shortcut : window->findChildren<QShortcut*>()) keys << shortcut->key().toString();
    // The menu bar's menus open with Alt and their mnemonic.
    for (const QAction* menu : window->menuBar()->actions()) {
        const qsizetype mark = menu->text().indexOf('&');
        if (mark >= 0) keys << "Alt+" + menu->text().mid(mark + 1, 1).toUpper();
    }
    keys.replaceInStrings(QRegularExpression("^PgUp$"), "Page Up");
    keys.replaceInStrings(QRegularExpression("^PgDown$"), "Page Down");
    keys.removeDuplicates();
    QVERIFY(keys.contains("Page Up") && keys.contains("Esc") && keys.contains("Ctrl+C") && keys.contains("Alt+F"));

    const QString source = QStringLiteral(ZELVORA_SOURCE_DIR);
    const QString readme = QString::fromLatin1(ReadAll(source + "/README.md"));
    const QString manPage = QString::fromLatin1(ReadAll(source + "/dist/man/zelvora.1.in"));
    const qsizetype readmeStart = readme.indexOf("### Keyboard and mouse");
    const qsizetype manStart = manPage.indexOf(".SH KEYBOARD AND MOUSE");
    QVERIFY(readmeStart > 0 && manStart > 0);
    const QString readmeSection = readme.mid(readmeStart, readme.indexOf("\n## ", readmeStart) - readmeStart);
    const QString manSection = manPage.mid(manStart, manPage.indexOf("\n.SH ", manStart + 1) - manStart);
    for (const QString& key : keys) {
        QVERIFY2(readmeSection.contains(key), qPrintable(key + " is not in the README's Keyboard and mouse"));
        QVERIFY2(manSection.contains(key), qPrintable(key + " is not in zelvora(1)'s KEYBOARD AND MOUSE"));
    }
}

QTEST_MAIN(Form1KeyboardTest)
#include "form1_keyboard_test.moc"
