/*
 * Turns a click in the field grid into the request the chart draws. Option1_Click records the
 * selected field, the frame caption and the highlight, then asks the pair gesture what kind of
 * click it was. A single click plots one field, a pair click plots the field's pair, and a toggle
 * hands over to ToggleChartField, which edits a list of up to kMaxChartFields fields. Three pieces
 * of state decide what is on the chart: selectedField_, the pair pairFirst_/pairSecond_ (-1 when
 * there is none) and chartFields_ (non-empty only after toggles). RedrawChart and the two switch
 * handlers read them in that order of precedence. Every plot is preceded by SetLimitLinesFor, so
 * the limit lines always belong to the fields about to be drawn.
 */
#include "field_selection.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>

#include "chart/field_chart.h"
#include "core/field_table.h"
#include "core/value_text.h"
#include "decimal_separator.h"
#include "field_grid.h"
#include "pair_gesture.h"
#include "qt_text.h"
#include "window_limits.h"

namespace zelvora {

FieldSelection::FieldSelection(const TelemetryState& state, const WindowLimits& limits, FieldGrid& grid,
                               QGroupBox* Frame1, FieldChart* MSChart2, QCheckBox* Check1, QObject* parent)
    : QObject(parent), state_(state), limits_(limits), grid_(grid), Frame1_(Frame1), MSChart2_(MSChart2), Check1_(Check1),
      gesture_(new PairGesture(this)) {
    // Registers each of the kFieldCount option buttons with the gesture under its grid index;
    // rightPressed reports that same index back.
    for (int i = 0; i < kFieldCount; ++i) gesture_->WatchOptionButton(grid_.Option1[static_cast<std::size_t>(i)], i);
    connect(&grid_, &FieldGrid::optionClicked, this, [this](int index) { Option1_Click(index); });
    // A right press takes the same path as a click, with the default Source::UserClick, so the
    // gesture's pending click is taken and judged.
    connect(gesture_, &PairGesture::rightPressed, this, [this](int index) { Option1_Click(index); });
    connect(Check1_, &QCheckBox::clicked, this, &FieldSelection::Check1_Click);
}

void FieldSelection::Option1_Click(int index, Source source) {
    // Out-of-range indexes are dropped before they index the grid's per-field arrays.
    if (index < 0 || index >= kFieldCount) return;
    // Only a user's click consumes the gesture; a FileDone selection counts as Single, so a
    // leftover gesture can never turn it into a pair or a toggle.
    const PairGesture::Click click = source == Source::UserClick ? gesture_->TakeClick() : PairGesture::Click::Single;
    // A toggle returns before the selection, caption and highlight change; ToggleChartField sets
    // them itself.
    if (click == PairGesture::Click::Toggle) return ToggleChartField(index);
    const auto i = static_cast<std::size_t>(index);
    selectedField_ = index;
    hasSelection_ = true;

    const QString caption = grid_.Option1[i]->text();
    const QString unit = grid_.Label2[i]->text();
    // A caption "Temp" with unit "C" gives the title "Temp (C)"; with an empty unit the title is
    // the caption alone.
    Frame1_->setTitle(unit.isEmpty() ? caption : caption + " (" + unit + ")");

    grid_.Highlight(index);
    // A plain or pair click ends any multi-field chart, so later redraws fall back to the pair or
    // the single field.
    chartFields_.clear();

    if (click != PairGesture::Click::Pair) {
        // The pair is cleared here so that RedrawChart and the switches draw this single field,
        // not a pair from an earlier click.
        pairFirst_ = pairSecond_ = -1;
        SetLimitLinesFor({index});
        MSChart2_->PlotField(state_, index, Check1_->isChecked());
        return;
    }
    const FieldPair pair = PairOf(index);
    // A field with no pair (first below zero) returns here: the selection and caption have already
    // changed, but the chart and its limit lines stay as they were.
    if (pair.first < 0) return;
    pairFirst_ = pair.first;
    pairSecond_ = pair.second;
    SetLimitLinesFor({pair.first, pair.second});
    MSChart2_->PlotFieldPair(state_, pair.first, pair.second);
}

void FieldSelection::ToggleChartField(int index) {
    if (index < 0 || index >= kFieldCount) return;
    // The chart as it stands is where the choice starts.
    std::vector<int> fields = chartFields_;
    // With no toggled list yet, the list starts from what the chart shows: the pair, or else the
    // selected field; before any selection it starts empty.
    if (fields.empty() && hasSelection_) {
        if (pairFirst_ >= 0) fields = {pairFirst_, pairSecond_};
        else fields = {selectedField_};
    }
    const auto found = std::find(fields.begin(), fields.end(), index);
    const bool added = found == fields.end();
    const QString caption = grid_.Option1[static_cast<std::size_t>(index)]->text();
    if (!added) {
        // Removing the last field would leave an empty chart, so it is refused with a status
        // sentence and no state changes.
        if (fields.size() == 1) {
            emit chartFieldRefused(tr("%1 is the chart's only field: click another field to chart it instead").arg(caption));
            return;
        }
        fields.erase(found);
    } else {
        // The limit is checked before the push, so the list never grows beyond kMaxChartFields.
        if (fields.size() >= static_cast<std::size_t>(kMaxChartFields)) {
            emit chartFieldRefused(tr("%1 not added: a chart shows at most %2 fields (Ctrl+click one of them to take it out)")
                                       .arg(caption)
                                       .arg(kMaxChartFields));
            return;
        }
        fields.push_back(index);
    }
    chartFields_ = std::move(fields);
    // The chart now shows chartFields_, so any pair is dropped.
    pairFirst_ = pairSecond_ = -1;
    // The record view follows the field clicked, or the chart's last field when it went.
    selectedField_ = added ? index : chartFields_.back();
    hasSelection_ = true;
    // Example: the chart holds {3, 5} and 5 is Ctrl+clicked out, so selectedField_ becomes 3, the
    // last field left.
    grid_.Highlight(selectedField_);
    QStringList captions;
    for (const int field : chartFields_) {
        const auto i = static_cast<std::size_t>(field);
        const QString unit = grid_.Label2[i]->text();
        captions.append(unit.isEmpty() ? grid_.Option1[i]->text() : grid_.Option1[i]->text() + " (" + unit + ")");
    }
    // Each field keeps its own unit, for example "A (V), B (A)".
    Frame1_->setTitle(captions.join(", "));
    PlotChartFields();
}

void FieldSelection::PlotChartFields() {
    SetLimitLinesFor(chartFields_);
    MSChart2_->PlotFields(state_, chartFields_, Check1_->isChecked());
}

void FieldSelection::RedrawChart() {
    // Same precedence as the clicks that drew the chart: a toggled list first, then a pair, then
    // the single selected field.
    if (!chartFields_.empty()) {
        PlotChartFields();
    } else if (pairFirst_ >= 0) {
        SetLimitLinesFor({pairFirst_, pairSecond_});
        MSChart2_->PlotFieldPair(state_, pairFirst_, pairSecond_);
    } else {
        SetLimitLinesFor({selectedField_});
        MSChart2_->PlotField(state_, selectedField_, Check1_->isChecked());
    }
}

namespace {

bool SameBounds(const FieldLimits& a, const FieldLimits& b) {
    // The four optional bounds are compared exactly, so two fields that both lack a bound still
    // match on it.
    return a.redLow == b.redLow && a.yellowLow == b.yellowLow && a.yellowHigh == b.yellowHigh && a.redHigh == b.redHigh;
}

} // namespace

void FieldSelection::SetLimitLinesFor(const std::vector<int>& fields) {
    std::vector<ChartLimitLine> lines;
    // fields.front() needs a non-empty list; every caller here passes at least one field.
    const FieldLimits* limits = limits_.Of(fields.front());
    // The first field must have bounds, and every field, the first included, must have the same
    // four bounds and the same unit as the first; otherwise no lines are drawn.
    const bool drawn = limits && limits->HasBounds() && std::all_of(fields.begin(), fields.end(), [&](int field) {
        const FieldLimits* other = limits_.Of(field);
        return other && SameBounds(*limits, *other) &&
               kFields[static_cast<std::size_t>(field)].unit == kFields[static_cast<std::size_t>(fields.front())].unit;
    });
    if (drawn) {
        // The bound numbers in the labels use the locale's decimal separator.
        const char separator = LocaleDecimalSeparator();
        // An absent bound adds no line; `red` picks the line's colour group.
        const auto add = [&](const std::optional<double>& bound, CrossedBound name, bool red) {
            if (!bound) return;
            lines.push_back({*bound, red, Latin1(std::string(CrossedBoundName(name)) + " " + GeneralText(*bound, separator))});
        };
        add(limits->redLow, CrossedBound::RedLow, true);
        add(limits->yellowLow, CrossedBound::YellowLow, false);
        add(limits->yellowHigh, CrossedBound::YellowHigh, false);
        add(limits->redHigh, CrossedBound::RedHigh, true);
    }
    // An empty list is still passed, which removes the lines of the previous chart.
    MSChart2_->SetLimitLines(std::move(lines));
}

// Appends only; this relies on the records already drawn being unchanged.
void FieldSelection::ChartRecordsAppended() { MSChart2_->PlotAppended(state_); }

// The switches keep the fields chosen with Ctrl+click; a pair goes back to the field selected.
void FieldSelection::TimeAxis_Click(bool timeAxis) {
    // Any pair is reset to the selected field; a toggled list survives the switch.
    pairFirst_ = pairSecond_ = -1;
    MSChart2_->SetTimeAxis(timeAxis);
    if (!chartFields_.empty()) return PlotChartFields();
    SetLimitLinesFor({selectedField_});
    MSChart2_->PlotField(state_, selectedField_, Check1_->isChecked());
}

void FieldSelection::Check1_Click() {
    pairFirst_ = pairSecond_ = -1;
    // The style is taken from the checkbox's state after the click, then the chart is redrawn in
    // the same precedence as TimeAxis_Click.
    MSChart2_->SetBarStyle(Check1_->isChecked());
    if (!chartFields_.empty()) return PlotChartFields();
    SetLimitLinesFor({selectedField_});
    MSChart2_->PlotField(state_, selectedField_, Check1_->isChecked());
}

} // namespace zelvora
