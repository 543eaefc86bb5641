#include "screenshot_export.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include "export/output_naming.h"
#include "image_files.h"
#include "ui/qt_text.h"

namespace zelvora {

namespace {

const QString kConverter = QStringLiteral("nconvert");

void SetControlsVisible(const ScreenshotRequest& request, bool visible) {
    for (QWidget* control : request.hiddenDuringCopy)
        if (control) control->setVisible(visible);
}

// The folder the user named, so that its last name and the picture's do not run together.
std::string FolderPrefix(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder : folder + '/';
}

void Report(const ScreenshotCallbacks& callbacks, const QString& text) {
    if (callbacks.setStatus) callbacks.setStatus(text);
}

// The PNG beside the bitmap: the name's "bmp" ending becomes "png".
QString PngPathFor(const QString& bmpPath) {
    QString png = bmpPath;
    png.chop(3);
    return png + QStringLiteral("png");
}

// The converter as the platform's program search finds it: the program's own
// folder first (where operators put it beside the program), then PATH.
QString FindConverter(const QString& programFolder) {
    const QString folder = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    const QString beside = QStandardPaths::findExecutable(kConverter, {folder});
    return beside.isEmpty() ? QStandardPaths::findExecutable(kConverter) : beside;
}

} // namespace

void TakeScreenshot(const ScreenshotRequest& request, const ScreenshotCallbacks& callbacks) {
    const std::string bmpName = ScreenshotPathFor(FolderPrefix(request.imageFolder), request.inputPath);
    if (request.inputPath.empty() || bmpName.empty()) {
        // Before any load there is no name to give the picture.
        Report(callbacks, QStringLiteral("no input file"));
        SetControlsVisible(request, true);
        return;
    }
    if (!request.clientArea) {
        Report(callbacks, QStringLiteral("no window to copy"));
        SetControlsVisible(request, true);
        return;
    }

    // The copy shows the window without the chart's switches and the screenshot button.
    SetControlsVisible(request, false);
    QCoreApplication::processEvents();
    const QImage canvas = request.clientArea->grab().toImage();
    SetControlsVisible(request, true);

    const QString bmpPath = PathText(bmpName);
    const QString pngPath = PngPathFor(bmpPath);
    const QString converter = FindConverter(request.programFolder);
    if (converter.isEmpty()) {
        // No converter on this machine: the PNG it would make (256 colours) is
        // written here, with no bitmap on the way, so a failure names the PNG.
        const QString failure = WriteImageFile(ReducedTo256Colours(canvas), pngPath, "PNG");
        Report(callbacks, failure.isEmpty() ? pngPath + QStringLiteral(" saved")
                                            : QStringLiteral("%1 could not be saved: %2").arg(pngPath, failure));
        return;
    }

    const QString failure = WriteImageFile(canvas, bmpPath, "BMP");
    if (!failure.isEmpty()) {
        Report(callbacks, QStringLiteral("%1 could not be saved: %2").arg(bmpPath, failure));
        return;
    }
    Report(callbacks, bmpPath + QStringLiteral(" saved"));
    // An argument list, not a command line: a path with spaces stays one argument.
    const QStringList arguments{QStringLiteral("-out"), QStringLiteral("png"), QStringLiteral("-colors"),
                                QStringLiteral("256"), QStringLiteral("-quiet"), QStringLiteral("-D"), bmpPath};
    if (!QProcess::startDetached(converter, arguments)) {
        if (callbacks.showError) callbacks.showError(QStringLiteral("nconvert.exe not found"), QStringLiteral("Error"));
        return;
    }
    Report(callbacks, pngPath + QStringLiteral(" converted and saved"));
}

} // namespace zelvora
