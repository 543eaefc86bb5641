// The record view's one owner: the grid's value boxes, the beacon label
// Label1, the reception time Label6, the counter Text2, the scroll bar
// HScroll1 and the refresh of the chart. Loads and the live session only
// tell it that records were replaced or added; the user moves it by the
// scroll bar and the record keys.
#pragma once

#include <QAbstractSlider>
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/record_view.h"

class QLabel;
class QLineEdit;
class QScrollBar;

namespace zelvora {

class FieldGrid;
class FieldSelection;
class WindowLimits;

struct RecordViewWidgets {
    FieldGrid* grid = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* Text2 = nullptr;
    QScrollBar* HScroll1 = nullptr;
};

class RecordPresenter : public QObject {
    Q_OBJECT
public:
    // `limits` follows the records the view takes; the value boxes show
    // each field's state at the record on show.
    RecordPresenter(const TelemetryState& state, WindowLimits& limits, RecordViewWidgets widgets,
                    FieldSelection& selection, QObject* parent);

    // The tables were written anew (a load's file has ended): field 1 is
    // selected (never a pair), its chart drawn anew, and the record at the
    // scroll bar's position shown.
    void RecordsReplaced();
    // Records were appended (a live session): the view follows the newest
    // record unless the user has moved away from it, and the chart adds them.
    void RecordsAdded();
    // A live session starts: the counter empty, the view at the newest record
    // so that it follows; the chart shows the field selected before, or field
    // 1 as after a load.
    void FollowNewRecords();
    // An open command empties the 45 value boxes.
    void ClearValues();
    // A load's progress number in the counter (SatNOGS reader).
    void ShowProgress(std::int64_t value);
    // The user's record steps (Previous, Next, First, Last) as on the scroll bar.
    void Step(QAbstractSlider::SliderAction step);
    // The scroll bar takes no input while a load writes the tables.
    void SetInputEnabled(bool enabled);
    // Other limits were loaded, or they were cleared: the states are judged
    // again, the record and the chart shown again. Not while a load writes
    // the tables.
    void LimitsChanged();
    // Shows record n (clamped to the records) as the scroll bar would.
    void GoTo(int n);
    // Names the stations that received record n of a table (a mission
    // archive's records): the value boxes' and the reception time's tool
    // tips say them. None when empty or when it names none.
    using StationsOfRecord = std::function<std::vector<std::string>(FrameKind, int)>;
    void SetStationsOfRecord(StationsOfRecord stations) { stationsOf_ = std::move(stations); }

signals:
    // The limits' states follow the records taken (after RecordsReplaced,
    // RecordsAdded, FollowNewRecords and LimitsChanged).
    void statesUpdated();

public:
    // The record on show, as the window shows it (the TLM report writes it).
    const RecordView& View() const { return view_; }

private:
    // The record at the scroll bar's position; the maximum follows stmCount.
    // With no record the view is empty and the bar stands at 1 of 1.
    void ShowRecordAtBar();

    const TelemetryState& state_;
    WindowLimits& limits_;
    RecordViewWidgets widgets_;
    FieldSelection& selection_;
    RecordView view_;
    StationsOfRecord stationsOf_;
};

// "Received by DK0ZEL and OK1KPI": the stations of a record; a reception
// without a named station is "a station without a name".
std::string ReceivedByText(const std::vector<std::string>& stations);

} // namespace zelvora
