// The screenshot command: copies the window's client area (below the menu
// bar) without the style switch and the screenshot button, saves it as a BMP
// in the screenshot folder named after the input file, and hands it to the
// "nconvert" converter, found in the program's folder or on PATH (or writes
// the PNG itself when there is none).
#pragma once

#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace zelvora {

struct ScreenshotRequest {
    QWidget* clientArea = nullptr;   // the central widget of the main window
    QWidget* hideDuringCopy1 = nullptr; // Check1
    QWidget* hideDuringCopy2 = nullptr; // Command1
    std::string imageFolder;         // prefix, used as it stands
    std::string inputPath;           // currentInputPath
    QString programFolder;           // searched for the converter before PATH; the program's folder when empty
};

struct ScreenshotCallbacks {
    std::function<void(const QString&)> setStatus;      // Text4
    std::function<void(const QString&, const QString&)> showError; // message box (text, title)
};

// Runs the command from start to end; both controls are visible again at the end.
void TakeScreenshot(const ScreenshotRequest& request, const ScreenshotCallbacks& callbacks);

} // namespace zelvora
