// Selecting a field: the highlight, the chart frame's caption with the unit,
// and the chart request (one field, or the pair of the field when the pair
// gesture was made for this click, or the chart's fields with the field
// added or taken out for a Ctrl+click). Also the chart style switch "B".
#pragma once

#include <QObject>
#include <QString>
#include <vector>

#include "core/telemetry_state.h"

class QCheckBox;
class QGroupBox;

namespace zelvora {

class FieldChart;
class FieldGrid;
class PairGesture;
class WindowLimits;

class FieldSelection : public QObject {
    Q_OBJECT
public:
    enum class Source { UserClick, FileDone };

    // The chart draws the bounds of `limits` for the fields it shows.
    FieldSelection(const TelemetryState& state, const WindowLimits& limits, FieldGrid& grid, QGroupBox* Frame1,
                   FieldChart* MSChart2, QCheckBox* Check1, QObject* parent);

    // Selects the field and draws its chart. Only a user's click looks at the
    // gestures; the selection after a finished file always draws one field.
    void Option1_Click(int index, Source source = Source::UserClick);
    // Ctrl+click: adds the field to the fields on the chart (the field or
    // pair shown so far, then those added) or takes it out. A ninth field and
    // taking out the last one are refused (chartFieldRefused).
    void ToggleChartField(int index);
    // The fields chosen with Ctrl+click, in their order; empty while the
    // chart shows one field or a pair.
    const std::vector<int>& ChartFields() const { return chartFields_; }
    // The style switch: the new style, then the chart of the field selected last.
    void Check1_Click();
    // The time-axis switch: the new axis, then the chart of the field selected last.
    void TimeAxis_Click(bool timeAxis);

    // Draws the chart shown now again over the records as they stand (one
    // field, or the pair a click asked for), the selection unchanged: a live
    // session adds records.
    void RedrawChart();
    // Adds the records appended since the last drawing to the chart shown now
    // (one field or the pair), the user's zoom kept: far cheaper than drawing
    // anew at many records. The records drawn before must be unchanged.
    void ChartRecordsAppended();

    // False until a field has been selected (by a click or a finished file).
    bool HasSelection() const { return hasSelection_; }
    int SelectedField() const { return selectedField_; }

signals:
    // A Ctrl+click the chart cannot follow, said in a sentence for the status line.
    void chartFieldRefused(const QString& text);

private:
    // The chart's limit lines for the fields about to be drawn. A chart of
    // several fields draws them only when all have the same bounds and unit:
    // several sets of lines in the same two colours could not be told apart.
    void SetLimitLinesFor(const std::vector<int>& fields);
    void PlotChartFields();

    const TelemetryState& state_;
    const WindowLimits& limits_;
    FieldGrid& grid_;
    QGroupBox* Frame1_;
    FieldChart* MSChart2_;
    QCheckBox* Check1_;
    PairGesture* gesture_;
    int selectedField_ = 0;
    bool hasSelection_ = false;
    // The pair on the chart, or -1 when it shows one field.
    int pairFirst_ = -1;
    int pairSecond_ = -1;
    std::vector<int> chartFields_;
};

} // namespace zelvora
