// The "Hexdump" tab: the hex-dump log Text3 and the source summary Text5.
// Lines arrive one by one from the readers, or several in one piece. The
// hex-dump log is a view of its own over the stored lines (HexDumpView), which
// takes lines at the same cost however long it is; the summary's few lines are
// collected for its text box. A load never clears either; the user may clear
// the hex-dump log ("Clear" below the summary or in the log's context menu).
#pragma once

#include <QPoint>
#include <string>
#include <string_view>

class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace zelvora {

class HexDumpView;

class LogTab {
public:
    LogTab(QWidget* tabPage, QPoint pageOrigin);

    // A reader's line with its CR LF (or several such lines).
    void AppendHexDumpLine(std::string_view line);
    void AppendSummaryLine(std::string_view line);
    // Puts the collected lines into the boxes.
    void Flush();

    HexDumpView* Text3 = nullptr;
    QPlainTextEdit* Text5 = nullptr;
    QPushButton* CommandClearHexDump = nullptr;

private:
    std::string pendingSummary_;
};

} // namespace zelvora
