#include "log_tab.h"

#include <QAction>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>

#include "hex_dump_view.h"
#include "qt_text.h"
#include "twips.h"
#include "window_fonts.h"

namespace zelvora {
namespace {

// Large enough that a log of a million lines takes a few hundred appends,
// small enough that a pending-events point shows recent lines.
constexpr std::size_t kFlushBytes = 4u << 20;

// An editable log box. Files dropped on it are passed on to the window, which
// loads them, instead of being typed into the log as their names.
class LogBox : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override {
        return !source->hasUrls() && QPlainTextEdit::canInsertFromMimeData(source);
    }
};

QPlainTextEdit* MakeLogBox(QWidget* parent, const char* name, QRect geometry) {
    auto* box = new LogBox(parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    box->setFont(MonoFont());
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setUndoRedoEnabled(false); // an undo stack of the whole log would double its memory
    return box;
}

// Lines end in CR LF; the box keeps LF only.
void Collect(std::string& pending, std::string_view line) {
    if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n") {
        pending.append(line.data(), line.size() - 2);
        pending.push_back('\n');
    } else {
        pending.append(line.data(), line.size());
    }
}

void AppendToBox(QPlainTextEdit* box, std::string& pending) {
    if (pending.empty()) return;
    QScrollBar* bar = box->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    QTextCursor cursor(box->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(Latin1(pending));
    pending.clear();
    if (atEnd) bar->setValue(bar->maximum());
}

} // namespace

LogTab::LogTab(QWidget* tabPage, QPoint pageOrigin) {
    Text3 = new HexDumpView(tabPage);
    Text3->setObjectName("Text3");
    Text3->setGeometry(TwipsRect(120, 480, 10095, 2055).translated(-pageOrigin));
    Text3->setFont(MonoFont());
    Text3->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text5 = MakeLogBox(tabPage, "Text5", TwipsRect(120, 2640, 10095, 2175).translated(-pageOrigin));
    // In the strip below the summary, flush with its right edge: the one
    // control on the tab that gives a long log's memory back.
    CommandClearHexDump = new QPushButton("C&lear", tabPage);
    CommandClearHexDump->setObjectName("CommandClearHexDump");
    CommandClearHexDump->setGeometry(TwipsRect(9135, 4845, 1080, 285).translated(-pageOrigin));
    CommandClearHexDump->setFont(SansFont());
    CommandClearHexDump->setToolTip(Text3->ClearAction()->toolTip());
    CommandClearHexDump->setFocusPolicy(Qt::TabFocus);
    QObject::connect(CommandClearHexDump, &QPushButton::clicked, Text3->ClearAction(), &QAction::trigger);
}

void LogTab::AppendHexDumpLine(std::string_view line) { Text3->Append(line); }

void LogTab::AppendSummaryLine(std::string_view line) {
    Collect(pendingSummary_, line);
    if (pendingSummary_.size() >= kFlushBytes) AppendToBox(Text5, pendingSummary_);
}

void LogTab::Flush() {
    AppendToBox(Text5, pendingSummary_);
}

} // namespace zelvora
