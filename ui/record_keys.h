// The "Record" menu's steps (Previous, Next, First, Last) on the record
// scroll bar, with the same effect as its arrows and ends. Their shortcuts
// work wherever the focus is in the window, except in an editable text box,
// where Page Up, Page Down, Ctrl+Home and Ctrl+End move through the text.
#pragma once

#include <QObject>

class QAction;
class QScrollBar;
class QWidget;

namespace zelvora {

struct Form1Widgets;

class RecordKeys : public QObject {
    Q_OBJECT
public:
    RecordKeys(const Form1Widgets& widgets, QObject* parent);

    // Lets the editable text boxes among `window`'s children keep the keys,
    // and makes the read-only ones (value boxes, counter, status) pass them on.
    void SortOutTextBoxes(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsRecordKey(int keyWithModifiers) const;

    QScrollBar* HScroll1_;
    QList<QAction*> actions_;
};

} // namespace zelvora
