// The screenshot command against a small host window: what the bitmap shows,
// the converter's exact arguments, the PNG written here when there is no
// converter, a converter that cannot be started, a picture that cannot be
// saved, and the image folder with or without its trailing "/".
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "ui/screenshot/screenshot_export.h"

using namespace zelvora;

namespace {

// The client area's fill colour; every pixel outside the marker and the hidden controls is
// expected to read back as exactly this value.
const QColor kBackground(20, 120, 60);
const QColor kMarker(250, 200, 0);
// The marker's geometry in client coordinates, so a pixel at its top-left shows whether the
// picture starts at the client's origin.
const QRect kMarkerRect(200, 20, 30, 30);
// The three control rectangles do not overlap each other or the marker, so each can be checked for
// background alone.
const QRect kCheckRect(10, 10, 40, 24);
const QRect kButtonRect(10, 100, 60, 30);
const QRect kTimeAxisRect(60, 10, 40, 24);

// A main window with a menu bar whose client area holds the three controls and a marker.
struct HostWindow {
    // The main window owns the client once it becomes the central widget, and the client owns its
    // children, so destroying the window frees every widget created here.
    QMainWindow window;
    QWidget* client = new QWidget;
    QCheckBox* check = new QCheckBox(QStringLiteral("B"), client);
    QCheckBox* timeAxis = new QCheckBox(QStringLiteral("T"), client);
    QPushButton* button = new QPushButton(QStringLiteral("S"), client);

    HostWindow() {
        // A menu bar above the client makes pixel (0, 0) of the picture a real test: the picture
        // must start below it.
        window.menuBar()->addMenu(QStringLiteral("File"));
        // Without auto-fill the palette colour would not be painted, and the background pixels
        // could not be compared exactly.
        client->setAutoFillBackground(true);
        QPalette palette = client->palette();
        palette.setColor(QPalette::Window, kBackground);
        client->setPalette(palette);
        auto* marker = new QWidget(client);
        marker->setAutoFillBackground(true);
        QPalette markerPalette = marker->palette();
        markerPalette.setColor(QPalette::Window, kMarker);
        marker->setPalette(markerPalette);
        marker->setGeometry(kMarkerRect);
        check->setGeometry(kCheckRect);
        timeAxis->setGeometry(kTimeAxisRect);
        button->setGeometry(kButtonRect);
        window.setCentralWidget(client);
        // The size chosen here is enlarged to 360x240 by the test of a second screenshot, to see
        // the picture follow the client size.
        window.resize(320, 200);
        window.show();
    }
};

// Everything the screenshot reports: status texts in order, and each error as a (text, title)
// pair.
struct Outcome {
    QStringList statuses;
    QList<QPair<QString, QString>> errors;
};

// Both callbacks capture `outcome` by reference, so it must outlive every TakeScreenshot call made
// with them.
ScreenshotCallbacks Recording(Outcome& outcome) {
    return {[&outcome](const QString& text) { outcome.statuses.append(text); },
            [&outcome](const QString& text, const QString& title) { outcome.errors.append({text, title}); }};
}

// A QVERIFY failure returns from this void helper at once. The executable bits let the process be
// started from the file, with the interpreter named in its first line.
void WriteProgram(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser));
}

// Every pixel of `area` has the client's background colour: nothing is drawn there.
bool ShowsBackgroundOnly(const QImage& image, const QRect& area) {
    // QRect's bottom() and right() are inclusive; for kCheckRect (10, 10, 40, 24) this checks x
    // 10..49 and y 10..33, 960 pixels.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != kBackground) return false;
    return true;
}

} // namespace

// Qt Test calls init before and cleanup after each slot, so every case gets a fresh folder, window
// and PATH.
class ScreenshotExportTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void converterGetsTheBitmapAsOneArgument();
    void withoutConverterThePngIsWrittenHere_data();
    void withoutConverterThePngIsWrittenHere();
    void converterBesideTheProgramIsFound();
    void converterThatCannotStartShowsTheMessage();
    void unsaveablePictureIsNamedAndNothingFollows_data();
    void unsaveablePictureIsNamedAndNothingFollows();
    void noInputFileSavesNothing();
    void secondScreenshotReplacesTheFirst();

private:
    // PATH as it was before init changed it; cleanup puts it back.
    QByteArray savedPath_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<HostWindow> host_;
    QString bin_;     // first on PATH
    QString program_; // the program's folder, not on PATH
    QString shots_;   // image folder, with a space in its name
    QString record_;  // where the stand-in converter writes its arguments

    // Builds the request from the client, the three controls to leave out, the image folder plus
    // `folderEnd`, the input path and the program folder. An empty `folderEnd` gives the folder
    // without its trailing "/".
    ScreenshotRequest Request(const std::string& inputPath, const QString& folderEnd = "/") const {
        return {host_->client, {host_->check, host_->timeAxis, host_->button}, (shots_ + folderEnd).toStdString(),
                inputPath, program_};
    }
    // The folder goes first so a script placed there wins, while the rest of PATH still finds the
    // tools the scripts call, such as mv.
    void PutOnPath(const QString& folder) { qputenv("PATH", (folder + ":" + savedPath_).toLocal8Bit()); }
    // The controls are hidden only while the picture is taken; each case checks they are shown
    // again, whatever the outcome.
    void ExpectControlsVisible() const {
        QVERIFY(host_->check->isVisible());
        QVERIFY(host_->timeAxis->isVisible());
        QVERIFY(host_->button->isVisible());
    }
};

void ScreenshotExportTest::init() {
    // Saved before PutOnPath below overwrites PATH.
    savedPath_ = qgetenv("PATH");
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    bin_ = dir_->filePath("bin");
    program_ = dir_->filePath("program");
    // A space, "$" and ";" in the folder name would split or expand the path if it passed through
    // a shell, so the single recorded argument shows it did not.
    shots_ = dir_->filePath("shots of $pass; one");
    record_ = dir_->filePath("arguments.txt");
    QVERIFY(QDir().mkpath(bin_));
    QVERIFY(QDir().mkpath(program_));
    QVERIFY(QDir().mkpath(shots_));
    host_ = std::make_unique<HostWindow>();
    // Waits until the window is on screen before any case captures it.
    QVERIFY(QTest::qWaitForWindowExposed(&host_->window));
    PutOnPath(bin_); // an empty folder: no converter unless a test puts one there
}

void ScreenshotExportTest::cleanup() {
    qputenv("PATH", savedPath_);
    // The window goes first, then the temporary folder is removed with every file a case wrote.
    host_.reset();
    dir_.reset();
}

// The script prints each argument on a line of its own, so an argument split at a space or ";"
// would show as extra lines.
void ScreenshotExportTest::converterGetsTheBitmapAsOneArgument() {
    // The stand-in writes one argument per line, then renames the list into place.
    WriteProgram(bin_ + "/nconvert", QStringLiteral("#!/bin/sh\n"
                                                    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.tmp'\n"
                                                    "mv '%1.tmp' '%1'\n")
                                         .arg(record_)
                                         .toLocal8Bit());
    Outcome outcome;
    // The picture takes the input's base name with only its last extension replaced:
    // "orbit.12.kss" gives "orbit.12.bmp" and "orbit.12.png".
    TakeScreenshot(Request("/data/pass 12/orbit.12.kss"), Recording(outcome));

    const QString bmp = shots_ + "/orbit.12.bmp";
    // With a converter, two statuses follow in order: the bitmap saved, then the PNG reported as
    // converted.
    QCOMPARE(outcome.statuses, (QStringList{bmp + " saved", shots_ + "/orbit.12.png converted and saved"}));
    QVERIFY(outcome.errors.isEmpty());
    ExpectControlsVisible();

    // The converter may still be running when TakeScreenshot returns; polling for the renamed file
    // sees the list only once it is complete.
    QTRY_VERIFY(QFile::exists(record_));
    QFile record(record_);
    QVERIFY(record.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops the empty piece after the last newline, leaving seven arguments with
    // the bitmap path whole and last.
    QCOMPARE(QString::fromLocal8Bit(record.readAll()).split('\n', Qt::SkipEmptyParts),
             (QStringList{"-out", "png", "-colors", "256", "-quiet", "-D", bmp}));

    // The bitmap is the client area pixel for pixel, without the three controls.
    QImage image(bmp, "BMP");
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), host_->client->size());
    // The client's background at (0, 0) means neither the menu bar nor a window frame is in the
    // picture.
    QCOMPARE(image.pixelColor(0, 0), kBackground); // no menu bar, no frame above the client area
    QCOMPARE(image.pixelColor(kMarkerRect.center()), kMarker);
    QCOMPARE(image.pixelColor(kMarkerRect.topLeft()), kMarker);
    // Pixel (199, 19), just outside the marker, is background: the picture is not shifted against
    // the client.
    QCOMPARE(image.pixelColor(kMarkerRect.topLeft() - QPoint(1, 1)), kBackground);
    QVERIFY2(ShowsBackgroundOnly(image, kCheckRect), "the style switch is not in the picture");
    QVERIFY2(ShowsBackgroundOnly(image, kTimeAxisRect), "the time axis switch is not in the picture");
    QVERIFY2(ShowsBackgroundOnly(image, kButtonRect), "the screenshot button is not in the picture");
}

void ScreenshotExportTest::withoutConverterThePngIsWrittenHere_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("folderEnd"); // what follows the image folder's name
    QTest::addColumn<QString>("name");      // of the picture, without extension
    QTest::newRow("SatNOGS export") << "/data/passes/obs.csv" << "/" << "obs";
    // "orbit12" has no extension to replace, so ".png" is appended: orbit12.png.
    QTest::newRow("name without a dot gets the extension appended") << "/data/passes/orbit12" << "/" << "orbit12";
    // The folder without "/" still gets the picture inside it, at shots_ + "/obs.png".
    QTest::newRow("folder without its trailing /") << "/data/passes/obs.csv" << "" << "obs";
}

// Nothing is converted: the status says "saved", and only the PNG is made.
void ScreenshotExportTest::withoutConverterThePngIsWrittenHere() {
    QFETCH(QString, input);
    QFETCH(QString, folderEnd);
    QFETCH(QString, name);
    Outcome outcome;
    TakeScreenshot(Request(input.toStdString(), folderEnd), Recording(outcome));

    const QString png = shots_ + "/" + name + ".png";
    QCOMPARE(outcome.statuses, QStringList{png + " saved"});
    QVERIFY(outcome.errors.isEmpty());
    ExpectControlsVisible();
    // Only the PNG is in the image folder: no bitmap is left behind when nothing is converted.
    QCOMPARE(QDir(shots_).entryList(QDir::Files), QStringList{name + ".png"});
    // A folder name run together with the picture name would have made a file such as "shots of
    // $pass; oneobs.png" beside the image folder.
    QCOMPARE(QDir(dir_->path()).entryList({"shots*"}, QDir::Files), QStringList{}); // no name run together

    QImage image(png, "PNG");
    QVERIFY(!image.isNull());
    // The PNG written here is indexed, with a palette of at most 256 colours.
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QVERIFY(image.colorCount() <= 256);
    QCOMPARE(image.size(), host_->client->size());
    QCOMPARE(image.pixelColor(kMarkerRect.center()), kMarker);
    QVERIFY(ShowsBackgroundOnly(image, kCheckRect));
    QVERIFY(ShowsBackgroundOnly(image, kTimeAxisRect));
    QVERIFY(ShowsBackgroundOnly(image, kButtonRect));
}

void ScreenshotExportTest::converterBesideTheProgramIsFound() {
    // The program's folder is searched as well as PATH, and before it.
    const QString script = QStringLiteral("#!/bin/sh\necho %2 > '%1.tmp'\nmv '%1.tmp' '%1'\n");
    // Both scripts write a word of their own, so the record tells which one was started.
    WriteProgram(program_ + "/nconvert", script.arg(record_, "beside").toLocal8Bit());
    WriteProgram(bin_ + "/nconvert", script.arg(record_, "path").toLocal8Bit());
    Outcome outcome;
    TakeScreenshot(Request("/data/orbit12.kss"), Recording(outcome));

    QCOMPARE(outcome.statuses, (QStringList{shots_ + "/orbit12.bmp saved", shots_ + "/orbit12.png converted and saved"}));
    QTRY_VERIFY(QFile::exists(record_));
    QFile record(record_);
    QVERIFY(record.open(QIODevice::ReadOnly));
    // "beside" shows the program-folder copy ran even though PATH holds one too.
    QCOMPARE(record.readAll().trimmed(), QByteArray("beside"));
    // The script only records, so a PNG here could only have been written by the screenshot
    // itself.
    QVERIFY2(!QFile::exists(shots_ + "/orbit12.png"), "the PNG is the converter's job, not written here");
}

void ScreenshotExportTest::converterThatCannotStartShowsTheMessage() {
    // The interpreter named in the first line does not exist, so the process fails to start.
    WriteProgram(bin_ + "/nconvert", "#!/nonexistent/interp\n");
    Outcome outcome;
    TakeScreenshot(Request("/data/orbit12.kss"), Recording(outcome));

    const QString bmp = shots_ + "/orbit12.bmp";
    // The failed start is reported once through the error callback, with the title "Error".
    QCOMPARE(outcome.errors, (QList<QPair<QString, QString>>{{"nconvert.exe not found", "Error"}}));
    // The bitmap's status still comes first; no "converted" status follows.
    QCOMPARE(outcome.statuses, QStringList{bmp + " saved"});
    QVERIFY2(QFile::exists(bmp), "the bitmap stays where it was saved");
    ExpectControlsVisible();
}

void ScreenshotExportTest::unsaveablePictureIsNamedAndNothingFollows_data() {
    QTest::addColumn<bool>("converter");
    QTest::addColumn<QString>("picture"); // the one being written
    // With a converter the bitmap is the first picture written; without one, the PNG.
    QTest::newRow("the bitmap for the converter") << true << "orbit12.bmp";
    QTest::newRow("the PNG written here") << false << "orbit12.png";
}

void ScreenshotExportTest::unsaveablePictureIsNamedAndNothingFollows() {
    QFETCH(bool, converter);
    QFETCH(QString, picture);
    // The script touches the record file, so any start of it would leave a trace.
    if (converter) WriteProgram(bin_ + "/nconvert", QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(record_).toLocal8Bit());
    // A folder that is never created makes the first write fail; Request reads shots_, so the
    // request points there.
    shots_ = dir_->filePath("missing");
    Outcome outcome;
    TakeScreenshot(Request("/data/orbit12.kss"), Recording(outcome));

    QCOMPARE(outcome.statuses.size(), 1);
    // The status names the picture and goes on with a reason after ": "; the whole status is
    // printed if the prefix differs.
    QVERIFY2(outcome.statuses[0].startsWith(shots_ + "/" + picture + " could not be saved: "), qPrintable(outcome.statuses[0]));
    QVERIFY(outcome.errors.isEmpty());
    ExpectControlsVisible();
    // The screenshot does not create the missing folder.
    QVERIFY(!QFile::exists(shots_));
    QVERIFY2(!QFile::exists(record_), "the converter was not started");
}

void ScreenshotExportTest::noInputFileSavesNothing() {
    Outcome outcome;
    // An empty input path gives no picture name: only the "no input file" status is reported.
    TakeScreenshot(Request(""), Recording(outcome));
    QCOMPARE(outcome.statuses, QStringList{"no input file"});
    QVERIFY(outcome.errors.isEmpty());
    QVERIFY(QDir(shots_).isEmpty());
    ExpectControlsVisible();
}

void ScreenshotExportTest::secondScreenshotReplacesTheFirst() {
    // The script exits at once and leaves the bitmap in place for the size check.
    WriteProgram(bin_ + "/nconvert", "#!/bin/sh\nexit 0\n"); // keeps the bitmap
    Outcome outcome;
    TakeScreenshot(Request("/data/orbit12.kss"), Recording(outcome));
    host_->window.resize(360, 240);
    // The resize is applied through events; waiting for width 360 makes sure the second shot sees
    // the new size.
    QTRY_COMPARE(host_->client->width(), 360);
    TakeScreenshot(Request("/data/orbit12.kss"), Recording(outcome));

    const QImage image(shots_ + "/orbit12.bmp", "BMP");
    // The bitmap matches the larger client, so the second shot overwrote the first under the same
    // name.
    QCOMPARE(image.size(), host_->client->size());
    QCOMPARE(QDir(shots_).entryList(QDir::Files), QStringList{"orbit12.bmp"});
}

QTEST_MAIN(ScreenshotExportTest)
#include "screenshot_export_test.moc"
