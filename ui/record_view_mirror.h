// Mirrors the engine's record view into the window: the grid's value boxes,
// the beacon label Label1, the reception time Label6, the counter Text2 and
// the scroll bar HScroll1.
#pragma once

#include "core/record_view.h"

class QLabel;
class QLineEdit;
class QScrollBar;

namespace zelvora {

class FieldGrid;

struct RecordViewWidgets {
    FieldGrid* grid = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* Text2 = nullptr;
    QScrollBar* HScroll1 = nullptr;
};

class RecordViewMirror {
public:
    RecordViewMirror(const TelemetryState& state, RecordViewWidgets widgets);

    // The scroll bar's Change: the maximum follows stmCount, then record n is
    // shown; with no record at the position the view keeps what it shows.
    void HScroll1_Change();
    // An open command empties the 45 value boxes.
    void ClearValues();

    const RecordView& View() const { return view_; }

private:
    const TelemetryState& state_;
    RecordViewWidgets widgets_;
    RecordView view_;
};

} // namespace zelvora
