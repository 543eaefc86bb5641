// The "Hexdump" tab: the hex-dump log Text3 and the source summary Text5.
// Lines arrive one by one from the readers; they are collected and appended
// in large pieces, since appending a line at a time to a text box of 100,000
// lines and more would take minutes. Nothing ever clears either box.
#pragma once

#include <QPoint>
#include <string>
#include <string_view>

class QPlainTextEdit;
class QWidget;

namespace zelvora {

class LogTab {
public:
    LogTab(QWidget* tabPage, QPoint pageOrigin);

    // A reader's line with its CR LF.
    void AppendHexDumpLine(std::string_view line);
    void AppendSummaryLine(std::string_view line);
    // Puts the collected lines into the boxes.
    void Flush();

    QPlainTextEdit* Text3 = nullptr;
    QPlainTextEdit* Text5 = nullptr;

private:
    std::string pendingHexDump_;
    std::string pendingSummary_;
};

} // namespace zelvora
