// The grid by keyboard and screen reader: the arrow keys walk the option
// buttons as the grid is drawn, Space selects the focused field and draws its
// chart as a click does (Shift+Space the pair, as Shift+click), and every
// field tells an assistive tool its caption, value and unit.
#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>

#include "chart/field_chart.h"
#include "field_grid.h"
#include "field_selection.h"
#include "window_test_support.h"

using namespace zelvora;
using namespace zelvora::testing;

namespace {

void Load(TestWindow& window) {
    window.dialog->Select(Bytes(SampleKiss()));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    QVERIFY(window->State().Count(FrameKind::Stm) > 0);
}

// What the selection shows: caption, highlight, legend and rows of the chart.
QStringList Shown(TestWindow& window) {
    const Form1Widgets& w = WidgetsOf(window);
    return QStringList{w.Frame1->title(), QString::number(ChosenFieldOf(window)),
                       w.MSChart2->LegendTexts().join('|'), QString::number(w.MSChart2->SeriesCount()),
                       QString::number(w.MSChart2->RowCount())};
}

QString AccessibleText(QWidget* widget, QAccessible::Text kind) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(kind) : QString("<none>");
}

} // namespace

class Form1GridKeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void arrowsWalkTheGrid_data();
    void arrowsWalkTheGrid();
    void everyArrowStepGoesThatWayOnScreen();
    void spaceSelectsAsAClickDoes_data();
    void spaceSelectsAsAClickDoes();
    void fieldsTellCaptionValueAndUnit();
};

void Form1GridKeyboardTest::arrowsWalkTheGrid_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    QTest::newRow("right along a row") << 0 << int(Qt::Key_Right) << 1;
    QTest::newRow("right from a row's end to the next row") << 2 << int(Qt::Key_Right) << 3;
    QTest::newRow("left at the first field stays") << 0 << int(Qt::Key_Left) << 0;
    QTest::newRow("down to a field numbered out of order") << 11 << int(Qt::Key_Down) << 29;
    QTest::newRow("up over the field drawn at row 7") << 17 << int(Qt::Key_Up) << 16;
    QTest::newRow("right past a row drawn out of order") << 19 << int(Qt::Key_Right) << 17;
    QTest::newRow("down from STM32 into AVR") << 34 << int(Qt::Key_Down) << 36;
    QTest::newRow("up from AVR into STM32") << 35 << int(Qt::Key_Up) << 33;
    QTest::newRow("right at the last field stays") << 44 << int(Qt::Key_Right) << 44;
}

void Form1GridKeyboardTest::arrowsWalkTheGrid() {
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    TestWindow window;
    ShowActive(window.form.get());
    const GridControls grid = GridOf(window);
    grid.Option1[static_cast<std::size_t>(from)]->setFocus();
    QTest::keyClick(grid.Option1[static_cast<std::size_t>(from)], Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid.Option1[static_cast<std::size_t>(to)]));
    // Walking is not selecting.
    QCOMPARE(ChosenFieldOf(window), -1);
    QVERIFY(!grid.Option1[static_cast<std::size_t>(to)]->isChecked());
}

void Form1GridKeyboardTest::everyArrowStepGoesThatWayOnScreen() {
    // Checked against the drawn places, not the place table: a wrong row or
    // column there would send the focus across the grid.
    TestWindow window;
    ShowActive(window.form.get());
    const GridControls grid = GridOf(window);
    const auto centre = [&](int field) {
        QWidget* button = grid.Option1[static_cast<std::size_t>(field)];
        return button->mapTo(window.form.get(), button->rect().center());
    };
    // Where the key sends the focus from the field's button; -1 when it stays.
    const auto towards = [&](int field, int key) {
        QRadioButton* from = grid.Option1[static_cast<std::size_t>(field)];
        from->setFocus();
        QTest::keyClick(from, Qt::Key(key));
        for (int i = 0; i < kFieldCount; ++i)
            if (i != field && QApplication::focusWidget() == grid.Option1[static_cast<std::size_t>(i)]) return i;
        return -1;
    };
    int reached = 0;
    for (int field = 0; field < kFieldCount; ++field) {
        const QPoint at = centre(field);
        for (int key : {Qt::Key_Up, Qt::Key_Down}) {
            const int next = towards(field, key);
            if (next < 0) continue;
            ++reached;
            const QPoint there = centre(next);
            QVERIFY2(there.x() == at.x(), qPrintable(QString("%1 -> %2").arg(field).arg(next)));
            QVERIFY2(key == Qt::Key_Down ? there.y() > at.y() : there.y() < at.y(),
                     qPrintable(QString("%1 -> %2").arg(field).arg(next)));
        }
        // Left and right go to the neighbour in reading order: the same row
        // further that way, or the row below (above) when the row ends.
        for (int key : {Qt::Key_Left, Qt::Key_Right}) {
            const int next = towards(field, key);
            if (next < 0) continue;
            const QPoint there = centre(next);
            const bool sameRow = there.y() == at.y();
            const bool ahead = key == Qt::Key_Right ? there.x() > at.x() : there.x() < at.x();
            const bool nextRow = key == Qt::Key_Right ? there.y() > at.y() : there.y() < at.y();
            QVERIFY2((sameRow && ahead) || nextRow, qPrintable(QString("%1 -> %2").arg(field).arg(next)));
        }
    }
    // Every field but the top of each column has one above: 45 - 3 in each direction.
    QCOMPARE(reached, 2 * (kFieldCount - 3));
}

void Form1GridKeyboardTest::spaceSelectsAsAClickDoes_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("shift");
    QTest::newRow("one field") << 8 << false;
    QTest::newRow("AVR field") << 39 << false;
    QTest::newRow("Shift+Space draws the pair") << 11 << true;
}

void Form1GridKeyboardTest::spaceSelectsAsAClickDoes() {
    QFETCH(int, field);
    QFETCH(bool, shift);
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    TestWindow clicked;
    Load(clicked);
    ShowActive(clicked.form.get());
    QRadioButton* button = GridOf(clicked).Option1[static_cast<std::size_t>(field)];
    if (shift) QTest::keyPress(clicked.form.get(), Qt::Key_Shift);
    QTest::mouseClick(button, Qt::LeftButton, modifiers);
    if (shift) QTest::keyRelease(clicked.form.get(), Qt::Key_Shift);

    TestWindow keyed;
    Load(keyed);
    ShowActive(keyed.form.get());
    button = GridOf(keyed).Option1[static_cast<std::size_t>(field)];
    button->setFocus();
    if (shift) QTest::keyPress(button, Qt::Key_Shift);
    QTest::keyClick(button, Qt::Key_Space, modifiers);
    if (shift) QTest::keyRelease(button, Qt::Key_Shift);

    QCOMPARE(Shown(keyed), Shown(clicked));
    QCOMPARE(ChosenFieldOf(keyed), field);
    QCOMPARE(WidgetsOf(keyed).MSChart2->SeriesCount(), shift ? 2 : 1);
    QVERIFY(button->isChecked());
    // Space again on the selected field keeps it selected.
    QTest::keyClick(button, Qt::Key_Space);
    QVERIFY(button->isChecked());
    QCOMPARE(ChosenFieldOf(keyed), field);
}

void Form1GridKeyboardTest::fieldsTellCaptionValueAndUnit() {
    TestWindow window;
    const GridControls grid = GridOf(window);
    // Before any load: caption and unit, no value.
    QCOMPARE(AccessibleText(grid.Option1[8], QAccessible::Name), QString("Battery Curr TX"));
    QCOMPARE(AccessibleText(grid.Option1[8], QAccessible::Description), QString("no value"));
    QCOMPARE(AccessibleText(grid.Text1[8], QAccessible::Name), QString("Battery Curr TX (mA)"));

    Load(window);
    for (std::size_t i = 0; i < grid.Option1.size(); ++i) {
        const QString caption = grid.Option1[i]->text();
        const QString value = grid.Text1[i]->text();
        const QString unit = grid.Label2[i]->text();
        QVERIFY2(!value.isEmpty(), qPrintable(caption));
        QCOMPARE(AccessibleText(grid.Option1[i], QAccessible::Name), caption);
        QCOMPARE(AccessibleText(grid.Option1[i], QAccessible::Description), unit.isEmpty() ? value : value + ' ' + unit);
        QCOMPARE(AccessibleText(grid.Text1[i], QAccessible::Name), unit.isEmpty() ? caption : caption + " (" + unit + ")");
        QCOMPARE(AccessibleText(grid.Text1[i], QAccessible::Value), value);
    }
    // The unit that lies outside the visible area is told too.
    QCOMPARE(AccessibleText(grid.Text1[34], QAccessible::Name), QString::fromUtf8("CTCSS Detection (\u00B5T)"));

    // The values follow the record view.
    WidgetsOf(window).HScroll1->setValue(window->State().Count(FrameKind::Stm));
    QCOMPARE(AccessibleText(grid.Option1[8], QAccessible::Description), grid.Text1[8]->text() + " mA");

    // A new command empties the values: no value is told any more.
    window.dialog->answers.push_back({{DialogOutcome::Kind::TooLarge, {}}, {}});
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    QCOMPARE(AccessibleText(grid.Option1[8], QAccessible::Description), QString("no value"));
}

QTEST_MAIN(Form1GridKeyboardTest)
#include "form1_grid_keyboard_test.moc"
