// The window on screens of several sizes: it opens inside the screen's
// available area, can be made small, and follows its size: a smaller window
// shrinks the chart and then scrolls all but the bottom line, a larger one
// widens the value boxes first and gives the rest to the chart. CTest runs it on the offscreen
// platform's own screen, on 800x600 and on 1366x768 at a scale of 1.5
// (ZELVORA_EXPECTED_SCREEN names the screen each run must see).
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "fitted_text.h"
#include "form1_widgets.h"
#include "window_fonts.h"
#include "window_test_support.h"
#include "core/frame_kind.h"
#include "core/kiss_framing.h"

using namespace zelvora;
using namespace zelvora::testing;

namespace {

QRect At(const QWidget* widget, const QWidget* area) { return QRect(widget->mapTo(area, QPoint(0, 0)), widget->size()); }

// Resizes the window so that its client area gets `client`, and waits until
// the area has been laid out for it.
bool ResizeClient(Form1* window, QSize client) {
    const Form1Widgets w = WidgetsOf(window);
    const QSize around = window->size() - w.central->size();
    window->resize(client + around);
    return QTest::qWaitFor([&] { return w.central->size() == client; }, 5000);
}

// A KISS log of one STM32 frame whose 32-bit counts read 2155905152 (bytes
// 0x80): ten digits, wider than a value box of the design.
QString TenDigitLog(const QTemporaryDir& dir) {
    std::vector<std::uint8_t> frame(82, 0x80);
    frame[0] = 0x00; // a data frame
    const auto signature = SignatureOf(FrameKind::Stm);
    std::copy(signature.begin(), signature.end(), frame.begin() + 1);
    std::vector<std::uint8_t> log;
    AppendKissFrame(log, frame);
    const QString path = dir.path() + "/ten-digits.kss";
    WriteAll(path, QByteArray(reinterpret_cast<const char*>(log.data()), static_cast<qsizetype>(log.size())));
    return path;
}

} // namespace

class Form1FitTest : public QObject {
    Q_OBJECT
private slots:
    void runsOnTheScreenItWasGiven();
    void opensInsideTheAvailableArea();
    void canBeMadeSmallerThanAnyScreen();
    void smallerWindowShrinksTheChartThenScrolls_data();
    void smallerWindowShrinksTheChartThenScrolls();
    void widerWindowWidensTheValueBoxesFirst();
    void largerWindowGivesTheRestToTheChart();
};

void Form1FitTest::runsOnTheScreenItWasGiven() {
    const QStringList expected = qEnvironmentVariable("ZELVORA_EXPECTED_SCREEN").split('x');
    QCOMPARE(expected.size(), 2);
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(expected[0].toInt(), expected[1].toInt()));
}

void Form1FitTest::opensInsideTheAvailableArea() {
    TestWindow window;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
    const QRect available = window->screen()->availableGeometry();
    QVERIFY2(available.contains(window->frameGeometry()),
             qPrintable(QString("frame %1,%2 %3x%4 beyond %5x%6")
                            .arg(window->frameGeometry().x()).arg(window->frameGeometry().y())
                            .arg(window->frameGeometry().width()).arg(window->frameGeometry().height())
                            .arg(available.width()).arg(available.height())));
    const Form1Widgets w = WidgetsOf(window);
    // The design at 100 % when it fits, else as much as the screen takes,
    // with room for a vertical scroll bar so that no horizontal one is needed.
    if (w.central->height() < kClientDesignSize.height()) {
        QVERIFY(window->frameGeometry().height() > available.height() * 9 / 10);
        QVERIFY(!w.clientScroll->horizontalScrollBar()->isVisible());
    } else {
        QCOMPARE(w.central->size(), kClientDesignSize);
    }
    // Whatever the screen, the bottom line is in view below the scrolled part.
    QCOMPARE(At(w.HScroll1, w.central).bottom(), w.central->height() - 8);
    QVERIFY(w.clientScroll->geometry().bottom() < At(w.Text4, w.central).top());
}

void Form1FitTest::canBeMadeSmallerThanAnyScreen() {
    TestWindow window;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
    QVERIFY(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    // 800x600 at a scale of 1.5 leaves some 533x360 for the window.
    QVERIFY2(least.width() <= 500 && least.height() <= 320,
             qPrintable(QString("%1x%2").arg(least.width()).arg(least.height())));
    QCOMPARE(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    window->resize(500, 320);
    QVERIFY(QTest::qWaitFor([&] { return window->size() == QSize(500, 320); }, 5000));
    // The menu and the bottom line stay, the status text narrower; the rest scrolls both ways.
    const Form1Widgets w = WidgetsOf(window);
    QVERIFY(window->menuBar()->isVisible());
    QVERIFY(w.clientScroll->horizontalScrollBar()->maximum() > 0);
    QVERIFY(w.clientScroll->verticalScrollBar()->maximum() > 0);
    QCOMPARE(At(w.HScroll1, w.central).right(), w.central->width() - 6);
    QVERIFY(At(w.Text4, w.central).right() < At(w.Text2, w.central).left());
    QVERIFY(w.Text4->width() >= 100);
}

void Form1FitTest::smallerWindowShrinksTheChartThenScrolls_data() {
    QTest::addColumn<int>("heightLost");
    QTest::addColumn<int>("chartLost"); // what the chart's frame gives up
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("as designed") << 0 << 0 << false;
    QTest::newRow("the chart gives way") << 150 << 150 << false;
    QTest::newRow("the chart at its least, then scrolling") << 400 << 197 << true;
}

void Form1FitTest::smallerWindowShrinksTheChartThenScrolls() {
    QFETCH(int, heightLost);
    QFETCH(int, chartLost);
    QFETCH(bool, scrolls);
    TestWindow window;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
    const Form1Widgets w = WidgetsOf(window);
    QVERIFY(ResizeClient(window.form.get(), kClientDesignSize - QSize(0, heightLost)));
    QApplication::processEvents();

    QCOMPARE(w.Frame1->height(), 297 - chartLost);
    QCOMPARE(w.clientScroll->verticalScrollBar()->maximum() > 0, scrolls);
    // The rows above the chart keep their places and sizes; the bottom line
    // stays at the bottom, in view, and right below the chart until the rest scrolls.
    QCOMPARE(At(w.SSTab1, w.central), QRect(8, 8, 689, 345));
    QCOMPARE(At(w.Frame1, w.central).top(), 376);
    QCOMPARE(At(w.Text4, w.central).top(), w.central->height() - 32);
    QCOMPARE(At(w.HScroll1, w.central).bottom(), w.central->height() - 8);
    if (!scrolls) QCOMPARE(At(w.Text4, w.central).top(), At(w.Frame1, w.central).bottom() + 8);
    QCOMPARE(w.Check1->geometry().bottom(), w.MSChart2->geometry().bottom()); // on the chart's corner
}

void Form1FitTest::widerWindowWidensTheValueBoxesFirst() {
    QTemporaryDir dir;
    TestWindow window;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
    window.dialog->Select(Bytes(TenDigitLog(dir)));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    const GridControls grid = GridOf(window);
    const Form1Widgets w = WidgetsOf(window);
    QLineEdit* tc = grid.Text1[22];
    QCOMPARE(tc->text(), QString("2155905152"));
    // As designed the box is too narrow for the window's font.
    QVERIFY(tc->font() != SansFont());

    // A little more width all goes to the value boxes, in every column.
    QVERIFY(ResizeClient(window.form.get(), kClientDesignSize + QSize(30, 0)));
    for (int field : {0, 1, 2, 44}) QCOMPARE(grid.Text1[static_cast<std::size_t>(field)]->width(), 49 + 10);
    QCOMPARE(grid.Text1[34]->width(), 97 + 20);
    QCOMPARE(grid.Option1[1]->width(), 121);

    // A wide window: each ten-digit value at the window's font, whole.
    QVERIFY(ResizeClient(window.form.get(), QSize(1920 - 16, kClientDesignSize.height())));
    for (int field : {22, 25, 26}) {
        QLineEdit* box = grid.Text1[static_cast<std::size_t>(field)];
        QCOMPARE(box->text(), QString("2155905152"));
        QCOMPARE(box->font(), SansFont());
        QVERIFY(QFontMetrics(box->font()).horizontalAdvance(box->text()) <= TextRoom(box, box->font()));
    }
    // The rest parts the columns, each caption beside its value; no control
    // of a row runs into the next, and the last column ends inside its frame.
    for (int field = 0; field < kFieldCount; ++field) {
        const auto i = static_cast<std::size_t>(field);
        if (field == 34) continue; // its unit label lies beyond the window area
        QCOMPARE(grid.Text1[i]->geometry().left() - grid.Option1[i]->geometry().left(), 128);
        QVERIFY2(grid.Text1[i]->geometry().right() < grid.Label2[i]->geometry().left(), qPrintable(QString::number(field)));
        QVERIFY(grid.Label2[i]->geometry().right() < grid.Label2[i]->parentWidget()->width());
    }
    QVERIFY(grid.Option1[1]->geometry().left() > grid.Label2[0]->geometry().right());
    QVERIFY(grid.Option1[2]->geometry().left() > grid.Label2[1]->geometry().right());
    QVERIFY(At(grid.Label2[34], w.central).left() >= w.central->width());
    QCOMPARE(w.Frame1->width(), 689 + (1920 - 16 - 702));
}

void Form1FitTest::largerWindowGivesTheRestToTheChart() {
    TestWindow window;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
    const Form1Widgets w = WidgetsOf(window);
    const LogControls log = LogOf(window);
    QVERIFY(ResizeClient(window.form.get(), kClientDesignSize));
    const QRect clearAsDesigned = log.CommandClearHexDump->geometry();
    const QRect summaryAsDesigned = log.Text5->geometry();
    const QSize extra(300, 200);
    QVERIFY(ResizeClient(window.form.get(), kClientDesignSize + extra));

    // The chart takes the extra height and width; the grid keeps its height.
    QCOMPARE(At(w.Frame1, w.central), QRect(8, 376, 689 + extra.width(), 297 + extra.height()));
    QCOMPARE(w.MSChart2->geometry(), QRect(8, 16, 673 + extra.width(), 273 + extra.height()));
    QCOMPARE(w.Check1->geometry().bottomRight(), w.MSChart2->geometry().bottomRight());
    QCOMPARE(At(w.SSTab1, w.central), QRect(8, 8, 689 + extra.width(), 345));
    QCOMPARE(At(w.Label6, w.central).right(), At(w.SSTab1, w.central).right());
    // The bottom line: the status text widens, the counter and the record
    // scroll bar keep to the right edge, the load's bar over them.
    QCOMPARE(At(w.Text4, w.central), QRect(48, 680 + extra.height(), 473 + extra.width(), 19));
    QCOMPARE(At(w.HScroll1, w.central), QRect(608 + extra.width(), 680 + extra.height(), 89, 25));
    QCOMPARE(At(w.Text2, w.central).topLeft(), QPoint(536 + extra.width(), 680 + extra.height()));
    const QRect bottomRight = At(w.Text2, w.central).united(At(w.HScroll1, w.central));
    QVERIFY(bottomRight.contains(At(LoadBarOf(window), w.central)));
    QVERIFY(bottomRight.contains(At(StopButtonOf(window), w.central)));
    // The log tab's boxes widen; the buttons stay flush with their right edge.
    QCOMPARE(log.Text5->width(), summaryAsDesigned.width() + extra.width());
    QCOMPARE(log.CommandClearHexDump->geometry(), clearAsDesigned.translated(extra.width(), 0));
    // What is never seen stays beyond the edge; the screenshot canvas covers all.
    QVERIFY(At(w.List3, w.central).left() >= w.central->width());
    QCOMPARE(w.Picture2->geometry(), w.central->rect());
}

QTEST_MAIN(Form1FitTest)
#include "form1_fit_test.moc"
