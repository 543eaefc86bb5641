// The "Record" menu's steps (Previous, Next, First, Last) on the record
// view, with the same effect as the scroll bar's arrows and ends. Their shortcuts
// work wherever the focus is in the window, except in an editable text box,
// where Page Up, Page Down, Ctrl+Home and Ctrl+End move through the text.
#pragma once

#include <QObject>

class QAction;
class QWidget;

namespace zelvora {

struct Form1Widgets;
class RecordPresenter;

class RecordKeys : public QObject {
    Q_OBJECT
public:
    RecordKeys(const Form1Widgets& widgets, RecordPresenter& presenter, QObject* parent);

    // Lets the editable text boxes among `window`'s children keep the keys,
    // and makes the read-only ones (value boxes, counter, status) pass them on.
    void SortOutTextBoxes(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsRecordKey(int keyWithModifiers) const;

    QList<QAction*> actions_;
};

} // namespace zelvora
