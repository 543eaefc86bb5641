// The "Limits" tab: which limits file the window judges by, and a row for
// every field that left green in the records taken: key, caption, worst
// state, records out of limits, the first and last of them by reception
// time. A click on a row (or Enter) asks for that field and its first
// out-of-limits record.
#pragma once

#include <QObject>
#include <QPoint>

class QLabel;
class QTableWidget;
class QWidget;

namespace zelvora {

class TelemetryState;
class WindowLimits;

class LimitsTab : public QObject {
    Q_OBJECT
public:
    enum Column { kKeyColumn, kCaptionColumn, kWorstColumn, kRecordsOutColumn, kFirstColumn, kLastColumn, kColumnCount };

    LimitsTab(QWidget* tabPage, QPoint pageOrigin);

    // The rows anew from the limits' summary; the row chosen before stays
    // chosen while its field is listed. Reads the tables: not while a load
    // writes them.
    void Refresh(const WindowLimits& limits, const TelemetryState& state);

    QLabel* LimitsFileLabel = nullptr;
    QTableWidget* LimitsTable = nullptr;

signals:
    // `record`: the field's first out-of-limits record in its table.
    void fieldChosen(int field, int record);

private:
    void RowChosen(int row);
};

} // namespace zelvora
