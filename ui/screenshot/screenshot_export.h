// The screenshot command: copies the window's client area (below the menu
// bar) without the chart's switches and the screenshot button, and saves it
// in the screenshot folder named after the input file: as a BMP handed to
// the "nconvert" converter, found in the program's folder or on PATH, or,
// when there is none, as the PNG written here.
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace zelvora {

struct ScreenshotRequest {
    QWidget* clientArea = nullptr;      // the central widget of the main window
    QList<QWidget*> hiddenDuringCopy;   // the chart's switches B and T, the button S
    std::string imageFolder;            // the folder, with or without a trailing "/"; empty: the working folder
    std::string inputPath;              // currentInputPath
    QString programFolder;              // searched for the converter before PATH; the program's folder when empty
};

struct ScreenshotCallbacks {
    std::function<void(const QString&)> setStatus;      // Text4
    std::function<void(const QString&, const QString&)> showError; // message box (text, title)
};

// Runs the command from start to end; the hidden controls are visible again at the end.
void TakeScreenshot(const ScreenshotRequest& request, const ScreenshotCallbacks& callbacks);

} // namespace zelvora
