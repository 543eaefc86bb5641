#include "record_presenter.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "decimal_separator.h"
#include "field_grid.h"
#include "field_selection.h"
#include "fitted_text.h"
#include "qt_text.h"
#include "window_fonts.h"
#include "window_limits.h"

namespace zelvora {
RecordPresenter::RecordPresenter(const TelemetryState& state, WindowLimits& limits, RecordViewWidgets widgets,
                                 FieldSelection& selection, QObject* parent)
    : QObject(parent), state_(state), limits_(limits), widgets_(widgets), selection_(selection) {
    connect(widgets_.HScroll1, &QScrollBar::valueChanged, this, &RecordPresenter::ShowRecordAtBar);
}

void RecordPresenter::ShowRecordAtBar() {
    QScrollBar* bar = widgets_.HScroll1;
    const bool shown = view_.MoveTo(bar->value(), state_, LocaleDecimalSeparator());
    // A table without records (a file without telemetry) shows no record:
    // the counter, time and beacon of an earlier file would pass for this one's.
    if (!shown) view_ = RecordView{};
    {
        // Setting the range and position here must not raise another Change.
        const QSignalBlocker blocker(bar);
        bar->setMaximum(view_.maximum);
        bar->setValue(view_.position);
    }
    if (!shown) {
        widgets_.Text2->clear();
        widgets_.grid->ClearValues();
        widgets_.Label6->clear();
        widgets_.Label6->setToolTip(QString());
        widgets_.Label1->clear();
        return;
    }
    SetFittedText(widgets_.Text2, SansFont(), Latin1(view_.counterText));
    std::array<ValueMark, kFieldCount> marks;
    std::array<std::string, 2> receivedBy; // STM32, AVR
    if (stationsOf_) {
        for (const FrameKind kind : {FrameKind::Stm, FrameKind::Avr}) {
            if (view_.position <= state_.Count(kind))
                receivedBy[kind == FrameKind::Stm ? 0 : 1] = ReceivedByText(stationsOf_(kind, view_.position));
        }
    }
    if (limits_.Loaded()) {
        const char separator = LocaleDecimalSeparator();
        for (const FieldSpec& field : kFields) {
            const FieldLimits* limits = limits_.Of(field.index);
            // An AVR box beyond the AVR records shows a start value, not a record's.
            if (!limits || view_.position > state_.Count(field.source)) continue;
            const double value = state_.Record(field.source, view_.position).values[static_cast<std::size_t>(field.index)];
            ValueMark& mark = marks[static_cast<std::size_t>(field.index)];
            mark.state = limits_.StateAt(field.index, view_.position);
            mark.word = std::string(limits->WordFor(value));
            mark.note = LimitNote(*limits, mark.state, value, separator);
        }
    }
    for (const FieldSpec& field : kFields) {
        const std::string& stations = receivedBy[field.source == FrameKind::Stm ? 0 : 1];
        std::string& note = marks[static_cast<std::size_t>(field.index)].note;
        if (!stations.empty()) note = note.empty() ? stations : note + "\n" + stations;
    }
    widgets_.grid->SetValueTexts(view_.valueTexts, marks);
    widgets_.Label6->setText(Latin1(view_.rxTimeLabel));
    widgets_.Label6->setToolTip(Latin1(receivedBy[0]));
    widgets_.Label1->setText(Latin1(view_.beaconLabel));
}

std::string ReceivedByText(const std::vector<std::string>& stations) {
    if (stations.empty()) return {};
    std::string text = "Received by ";
    for (std::size_t i = 0; i < stations.size(); ++i) {
        if (i > 0) text += i + 1 == stations.size() ? " and " : ", ";
        text += stations[i].empty() ? "a station without a name" : stations[i];
    }
    return text;
}

void RecordPresenter::RecordsReplaced() {
    limits_.CatchUp(state_);
    // What the chart and the record view show until the next file's end is
    // what they take now; the chart keeps columns of its own.
    selection_.Option1_Click(1, FieldSelection::Source::FileDone);
    ShowRecordAtBar();
    emit statesUpdated();
}

void RecordPresenter::RecordsAdded() {
    QScrollBar* bar = widgets_.HScroll1;
    limits_.CatchUp(state_);
    const int newest = state_.Count(FrameKind::Stm);
    if (bar->value() >= bar->maximum() && newest > 0) {
        const QSignalBlocker blocker(bar);
        bar->setMaximum(newest);
        bar->setValue(newest);
    }
    ShowRecordAtBar();
    selection_.ChartRecordsAppended();
    emit statesUpdated();
}

void RecordPresenter::FollowNewRecords() {
    widgets_.Text2->clear();
    {
        const QSignalBlocker blocker(widgets_.HScroll1);
        widgets_.HScroll1->setRange(1, 1);
        widgets_.HScroll1->setValue(1);
    }
    limits_.CatchUp(state_);
    if (!selection_.HasSelection()) selection_.Option1_Click(1, FieldSelection::Source::FileDone);
    else selection_.RedrawChart();
    emit statesUpdated();
}

void RecordPresenter::ClearValues() {
    view_.ClearValues();
    widgets_.grid->ClearValues();
}

void RecordPresenter::ShowProgress(std::int64_t value) {
    SetFittedText(widgets_.Text2, SansFont(), QString::number(value));
}

// Each step is the scroll bar's own action, so the view, the chart and the
// counter follow exactly as after a click on the bar.
void RecordPresenter::Step(QAbstractSlider::SliderAction step) { widgets_.HScroll1->triggerAction(step); }

void RecordPresenter::SetInputEnabled(bool enabled) { widgets_.HScroll1->setEnabled(enabled); }

void RecordPresenter::LimitsChanged() {
    limits_.CatchUp(state_);
    if (selection_.HasSelection()) selection_.RedrawChart();
    // An empty table shows no record: the boxes stay as the open command left them.
    if (state_.Count(FrameKind::Stm) > 0) ShowRecordAtBar();
    emit statesUpdated();
}

void RecordPresenter::GoTo(int n) {
    QScrollBar* bar = widgets_.HScroll1;
    const QSignalBlocker blocker(bar);
    bar->setValue(std::clamp(n, bar->minimum(), bar->maximum()));
    ShowRecordAtBar();
}

} // namespace zelvora
