// The hex-dump log's view: lines taken in pieces of any cut, its memory
// beside the text it holds, selection and copying with the mouse and the
// keyboard, Clear, and a view that follows the end of a growing log.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QtTest>

#include "hex_dump_view.h"
#include "window_fonts.h"

using namespace zelvora;

namespace {

// A line as the KISS reader writes it: a time, then 82 bytes in hex.
std::string DumpLine(int n) {
    std::string line = "13.09.2020 12:26:" + std::to_string(10 + n % 50) + ".123: ";
    for (int i = 0; i < 82; ++i) {
        const char* hex = "0123456789ABCDEF";
        line += hex[(n + i) % 16];
        line += hex[i % 16];
        line += ' ';
    }
    return line + "\r\n";
}

QPoint PointOf(const HexDumpView& view, int line, int column) {
    const QFontMetrics metrics(view.font());
    return {4 + column * metrics.horizontalAdvance('0') + 1, line * metrics.lineSpacing() + metrics.lineSpacing() / 2};
}

} // namespace

class HexDumpViewTest : public QObject {
    Q_OBJECT
private slots:
    void linesComeInPiecesOfAnyCut_data();
    void linesComeInPiecesOfAnyCut();
    void memoryStaysCloseToTheTextAndClearGivesItBack();
    void keyboardAndMouseSelectAndCopy();
    void viewFollowsTheEndOnlyWhileItIsThere();
    void selectedBytesCountTheSelectedText_data();
    void selectedBytesCountTheSelectedText();
    void partsKeepTheTextAsItWasTaken();
};

void HexDumpViewTest::linesComeInPiecesOfAnyCut_data() {
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("text");
    QTest::newRow("one line a call") << QStringList{"ab\r\n", "c\r\n"} << QStringList{"ab", "c"} << "ab\nc\n";
    QTest::newRow("several lines a call") << QStringList{"ab\r\nc\r\n"} << QStringList{"ab", "c"} << "ab\nc\n";
    QTest::newRow("cut inside a line and its end")
        << QStringList{"a", "b\r", "\nc", "\r\n"} << QStringList{"ab", "c"} << "ab\nc\n";
    QTest::newRow("LF alone, an empty line") << QStringList{"ab\n\nc\n"} << QStringList{"ab", "", "c"} << "ab\n\nc\n";
    QTest::newRow("a last line still open") << QStringList{"ab\r\ncd"} << QStringList{"ab", "cd"} << "ab\ncd";
    QTest::newRow("a CR inside a line stays") << QStringList{"a\rb\n"} << QStringList{"a\rb"} << "a\rb\n";
}

void HexDumpViewTest::linesComeInPiecesOfAnyCut() {
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, lines);
    QFETCH(QString, text);
    HexDumpView view;
    for (const QString& piece : pieces) view.Append(piece.toLatin1().toStdString());
    QCOMPARE(view.LineCount(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) QCOMPARE(view.Line(i), lines[i]);
    QCOMPARE(view.Text(), text);
    QCOMPARE(view.TextBytes(), std::size_t(text.size()));
}

// 200,000 lines, long enough that lines cross where one piece of memory
// ends and the next begins, and an open line moves along.
void HexDumpViewTest::memoryStaysCloseToTheTextAndClearGivesItBack() {
    HexDumpView view;
    constexpr int kLines = 200000;
    std::string batch;
    for (int n = 0; n < kLines; ++n) {
        batch += DumpLine(n);
        // Pieces that end inside a line, as a live source may give them.
        if (batch.size() > 70000) {
            const std::size_t cut = batch.size() - 100;
            view.Append(std::string_view(batch).substr(0, cut));
            batch.erase(0, cut);
        }
    }
    view.Append(batch);
    QCOMPARE(view.LineCount(), qsizetype(kLines));
    for (const int n : {0, 1, 4095, 61234, kLines - 1}) {
        const std::string expected = DumpLine(n);
        QCOMPARE(view.Line(n), QString::fromLatin1(expected.substr(0, expected.size() - 2)));
    }
    const std::size_t text = view.TextBytes();
    QCOMPARE(text, std::size_t(kLines) * (DumpLine(0).size() - 1));
    QVERIFY2(view.MemoryBytes() <= text * 6 / 5, qPrintable(QString("%1 bytes for %2").arg(view.MemoryBytes()).arg(text)));
    QVERIFY(view.MemoryBytes() >= text);

    QAction* clear = view.ClearAction();
    QVERIFY(clear->text().contains('&'));
    clear->trigger();
    QCOMPARE(view.LineCount(), qsizetype(0));
    QCOMPARE(view.MemoryBytes(), std::size_t(0));
    QVERIFY(view.Text().isEmpty());
    view.Append("again\r\n");
    QCOMPARE(view.Text(), QString("again\n"));
}

void HexDumpViewTest::keyboardAndMouseSelectAndCopy() {
    HexDumpView view;
    view.setFont(MonoFont());
    view.resize(400, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.Append("0123456789\r\nabcdefghij\r\nKLMNOPQRST\r\n");
    view.setFocus();

    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), view.Text());

    // Keys: from the start, two to the right, then a line down with Shift.
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(view.SelectedText(), QString("23456789\nab"));
    QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(view.SelectedText(), QString("23456789\nabcdefghij"));
    QTest::keyClick(&view, Qt::Key_Left);
    QVERIFY(!view.HasSelection());

    // The mouse: a drag from line 2, column 3 to line 3, column 2.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, PointOf(view, 1, 3));
    QMouseEvent move(QEvent::MouseMove, PointOf(view, 2, 2), view.viewport()->mapToGlobal(PointOf(view, 2, 2)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, PointOf(view, 2, 2));
    QCOMPARE(view.SelectedText(), QString("defghij\nKL"));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("defghij\nKL"));
    // Shift and a click extend it backwards.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, PointOf(view, 0, 8));
    QCOMPARE(view.SelectedText(), QString("89\nabc"));
}

void HexDumpViewTest::viewFollowsTheEndOnlyWhileItIsThere() {
    HexDumpView view;
    view.setFont(MonoFont());
    view.resize(400, 120);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QScrollBar* bar = view.verticalScrollBar();
    for (int n = 0; n < 100; ++n) {
        view.Append(DumpLine(n));
        if (n % 7 == 0) QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    bar->setValue(10);
    view.Append(DumpLine(100));
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), 10);
    QCOMPARE(bar->maximum(), view.LineCount() - bar->pageStep());
    QVERIFY(view.horizontalScrollBar()->maximum() > 0); // the lines are wider than the view
}

namespace {

QString PartText(const HexDumpPart& part) {
    QString text;
    part.ForEachPiece([&text](std::string_view piece) {
        text += QString::fromLatin1(piece.data(), static_cast<qsizetype>(piece.size()));
        return true;
    });
    return text;
}

} // namespace

void HexDumpViewTest::selectedBytesCountTheSelectedText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keys"); // from the start: R right, D down, E end, then the same with Shift in lower case
    QTest::addColumn<QString>("selected");
    QTest::newRow("inside a line") << "0123\nabcd\n" << "Rrr" << "12";
    QTest::newRow("across a line end") << "0123\nabcd\n" << "RRRde" << "3\nabcd";
    QTest::newRow("from a line's end") << "0123\nabcd\n" << "Ed" << "\nabcd";
    QTest::newRow("into an open last line") << "0123\nab" << "Rde" << "123\nab";
    QTest::newRow("empty lines") << "\n\nx\n" << "dd" << "\n\n";
}

void HexDumpViewTest::selectedBytesCountTheSelectedText() {
    QFETCH(QString, text);
    QFETCH(QString, keys);
    QFETCH(QString, selected);
    HexDumpView view;
    view.Append(text.toLatin1().toStdString());
    for (const QChar key : keys) {
        const Qt::KeyboardModifiers shift = key.isLower() ? Qt::ShiftModifier : Qt::NoModifier;
        const char k = key.toUpper().toLatin1();
        QTest::keyClick(&view, k == 'R' ? Qt::Key_Right : k == 'D' ? Qt::Key_Down : Qt::Key_End, shift);
    }
    QCOMPARE(view.SelectedText(), selected);
    QCOMPARE(view.SelectedBytes(), std::size_t(selected.size()));
    QCOMPARE(PartText(view.SelectedPart()), selected);
    QCOMPARE(view.SelectedPart().Size(), std::size_t(selected.size()));
}

// A copy or a save reads a part of the log on another thread while lines
// arrive, an open line moves to a new chunk or loses its CR, and the log is
// cleared: the part reads what stood when it was taken.
void HexDumpViewTest::partsKeepTheTextAsItWasTaken() {
    HexDumpView view;
    for (int n = 0; n < 3000; ++n) view.Append(DumpLine(n));
    view.Append("open line\r"); // its line end is still to come
    const QString whole = view.Text();
    QVERIFY(whole.endsWith("open line\r"));
    const HexDumpPart all = view.TextPart();
    view.SelectAll();
    const HexDumpPart selected = view.SelectedPart();
    QCOMPARE(all.Size(), view.TextBytes());
    QCOMPARE(PartText(all), whole);
    QCOMPARE(PartText(selected), whole);

    view.Append("\n");
    QVERIFY(view.Text().endsWith("open line\n"));
    for (int n = 0; n < 3000; ++n) view.Append(DumpLine(n)); // new chunks, the last lines cut across them
    view.Clear();
    view.Append("after\r\n");
    QCOMPARE(PartText(all), whole);
    QCOMPARE(PartText(selected), whole);
    // Stopping early: the pieces after are not handed on.
    int pieces = 0;
    QVERIFY(!all.ForEachPiece([&pieces](std::string_view) { return ++pieces < 1; }));
    QCOMPARE(pieces, 1);
}

QTEST_MAIN(HexDumpViewTest)
#include "hex_dump_view_test.moc"
