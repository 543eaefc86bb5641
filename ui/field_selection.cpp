#include "field_selection.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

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
    for (int i = 0; i < kFieldCount; ++i) gesture_->WatchOptionButton(grid_.Option1[static_cast<std::size_t>(i)], i);
    connect(&grid_, &FieldGrid::optionClicked, this, [this](int index) { Option1_Click(index); });
    connect(gesture_, &PairGesture::rightPressed, this, [this](int index) { Option1_Click(index); });
    connect(Check1_, &QCheckBox::clicked, this, &FieldSelection::Check1_Click);
}

void FieldSelection::Option1_Click(int index, Source source) {
    if (index < 0 || index >= kFieldCount) return;
    const auto i = static_cast<std::size_t>(index);
    selectedField_ = index;
    hasSelection_ = true;

    const QString caption = grid_.Option1[i]->text();
    const QString unit = grid_.Label2[i]->text();
    Frame1_->setTitle(unit.isEmpty() ? caption : caption + " (" + unit + ")");

    grid_.Highlight(index);

    const bool pairAsked = source == Source::UserClick && gesture_->TakePairRequest();
    if (!pairAsked) {
        pairFirst_ = pairSecond_ = -1;
        SetLimitLinesFor(index);
        MSChart2_->PlotField(state_, index, Check1_->isChecked());
        return;
    }
    const FieldPair pair = PairOf(index);
    if (pair.first < 0) return;
    pairFirst_ = pair.first;
    pairSecond_ = pair.second;
    SetLimitLinesFor(pair.first, pair.second);
    MSChart2_->PlotFieldPair(state_, pair.first, pair.second);
}

void FieldSelection::RedrawChart() {
    if (pairFirst_ >= 0) {
        SetLimitLinesFor(pairFirst_, pairSecond_);
        MSChart2_->PlotFieldPair(state_, pairFirst_, pairSecond_);
    } else {
        SetLimitLinesFor(selectedField_);
        MSChart2_->PlotField(state_, selectedField_, Check1_->isChecked());
    }
}

namespace {

bool SameBounds(const FieldLimits& a, const FieldLimits& b) {
    return a.redLow == b.redLow && a.yellowLow == b.yellowLow && a.yellowHigh == b.yellowHigh && a.redHigh == b.redHigh;
}

} // namespace

void FieldSelection::SetLimitLinesFor(int first, int second) {
    std::vector<ChartLimitLine> lines;
    const FieldLimits* limits = limits_.Of(first);
    const FieldLimits* other = second >= 0 ? limits_.Of(second) : nullptr;
    const bool drawn = limits && limits->HasBounds() && (second < 0 || (other && SameBounds(*limits, *other)));
    if (drawn) {
        const char separator = LocaleDecimalSeparator();
        const auto add = [&](const std::optional<double>& bound, CrossedBound name, bool red) {
            if (!bound) return;
            lines.push_back({*bound, red, Latin1(std::string(CrossedBoundName(name)) + " " + GeneralText(*bound, separator))});
        };
        add(limits->redLow, CrossedBound::RedLow, true);
        add(limits->yellowLow, CrossedBound::YellowLow, false);
        add(limits->yellowHigh, CrossedBound::YellowHigh, false);
        add(limits->redHigh, CrossedBound::RedHigh, true);
    }
    MSChart2_->SetLimitLines(std::move(lines));
}

void FieldSelection::ChartRecordsAppended() { MSChart2_->PlotAppended(state_); }

void FieldSelection::TimeAxis_Click(bool timeAxis) {
    pairFirst_ = pairSecond_ = -1;
    MSChart2_->SetTimeAxis(timeAxis);
    SetLimitLinesFor(selectedField_);
    MSChart2_->PlotField(state_, selectedField_, Check1_->isChecked());
}

void FieldSelection::Check1_Click() {
    pairFirst_ = pairSecond_ = -1;
    MSChart2_->SetBarStyle(Check1_->isChecked());
    SetLimitLinesFor(selectedField_);
    MSChart2_->PlotField(state_, selectedField_, Check1_->isChecked());
}

} // namespace zelvora
