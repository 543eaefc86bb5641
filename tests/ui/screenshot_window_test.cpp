// The screenshot command in the main window: the "S" button saves the client
// area below the menu bar as it looks without the chart's two switches ("B",
// "T") and the button, all three are back afterwards, and the picture lands
// in the image folder, named with or without its trailing "/".
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "window_test_support.h"

using namespace zelvora;
using namespace zelvora::testing;

class ScreenshotWindowTest : public QObject {
    Q_OBJECT
private slots:
    void buttonSavesTheClientAreaWithoutTheThreeControls_data();
    void buttonSavesTheClientAreaWithoutTheThreeControls();
};

void ScreenshotWindowTest::buttonSavesTheClientAreaWithoutTheThreeControls_data() {
    QTest::addColumn<QString>("imagePath"); // IMAGE_PATH below the program's folder; none without conf.ini
    QTest::newRow("the program's folder") << QString();
    QTest::newRow("IMAGE_PATH without its trailing /") << "shots";
}

void ScreenshotWindowTest::buttonSavesTheClientAreaWithoutTheThreeControls() {
    QFETCH(QString, imagePath);
    QTemporaryDir program; // without conf.ini the pictures go to the program's folder
    QVERIFY(program.isValid());
    const QString folder = imagePath.isEmpty() ? program.path() : program.filePath(imagePath);
    if (!imagePath.isEmpty()) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(WriteAll(program.filePath("conf.ini"), "IMAGE_PATH=" + QFile::encodeName(folder) + "\r\n"));
    }
    QTemporaryDir emptyPath;
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", emptyPath.path().toLocal8Bit()); // no converter: the program writes the PNG
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", savedPath); });

    TestWindow window(program.path());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
    window.dialog->Select(Bytes(SampleKiss()));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    QVERIFY(window->State().Count(FrameKind::Stm) > 0);
    const Form1Widgets& w = WidgetsOf(window);

    // What the client area looks like without the three controls.
    const QList<QWidget*> hidden{w.Check1, w.CheckTimeAxis, w.Command1};
    for (QWidget* control : hidden) control->hide();
    const QImage expected = w.central->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (QWidget* control : hidden) control->show();
    const QImage withControls = w.central->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY2(withControls != expected, "the controls show in the window");

    QTest::mouseClick(w.Command1, Qt::LeftButton);

    const QString png = folder + "/pass-2020-07-21.png";
    QCOMPARE(w.Text4->toolTip(), png + " saved"); // nothing was converted
    for (QWidget* control : hidden) QVERIFY(control->isVisible());
    QCOMPARE(QDir(folder).entryList({"*.png", "*.bmp"}), QStringList{"pass-2020-07-21.png"});
    const QImage saved(png, "PNG");
    QCOMPARE(saved.size(), w.central->size()); // the client area: no menu bar, no frame
    // The picture is reduced to 256 colours; the window's few flat colours come through exactly.
    const QImage savedRgb = saved.convertToFormat(QImage::Format_RGB32);
    const auto sameAt = [&](const QWidget* control) {
        const QRect area(control->mapTo(w.central, QPoint(0, 0)), control->size());
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (savedRgb.pixel(x, y) != expected.pixel(x, y)) return false;
        return true;
    };
    QVERIFY2(sameAt(w.Command1), "the screenshot button is not in the picture");
    QVERIFY2(sameAt(w.Check1), "the style switch is not in the picture");
    QVERIFY2(sameAt(w.CheckTimeAxis), "the time axis switch is not in the picture");
    QCOMPARE(savedRgb.pixel(0, 0), expected.pixel(0, 0));
}

QTEST_MAIN(ScreenshotWindowTest)
#include "screenshot_window_test.moc"
