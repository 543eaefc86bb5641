#include "field_selection.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "chart/field_chart.h"
#include "core/field_table.h"
#include "field_grid.h"
#include "pair_gesture.h"

namespace zelvora {

FieldSelection::FieldSelection(const TelemetryState& state, FieldGrid& grid, QGroupBox* Frame1,
                               FieldChart* MSChart2, QCheckBox* Check1, QObject* parent)
    : QObject(parent), state_(state), grid_(grid), Frame1_(Frame1), MSChart2_(MSChart2), Check1_(Check1),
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
        MSChart2_->PlotField(state_, index, Check1_->isChecked());
        return;
    }
    const FieldPair pair = PairOf(index);
    if (pair.first < 0) return;
    pairFirst_ = pair.first;
    pairSecond_ = pair.second;
    MSChart2_->PlotFieldPair(state_, pair.first, pair.second);
}

void FieldSelection::RedrawChart() {
    if (pairFirst_ >= 0) {
        MSChart2_->PlotFieldPair(state_, pairFirst_, pairSecond_);
    } else {
        MSChart2_->PlotField(state_, selectedField_, Check1_->isChecked());
    }
}

void FieldSelection::ChartRecordsAppended() { MSChart2_->PlotAppended(state_); }

void FieldSelection::TimeAxis_Click(bool timeAxis) {
    pairFirst_ = pairSecond_ = -1;
    MSChart2_->SetTimeAxis(timeAxis);
    MSChart2_->PlotField(state_, selectedField_, Check1_->isChecked());
}

void FieldSelection::Check1_Click() {
    pairFirst_ = pairSecond_ = -1;
    MSChart2_->SetBarStyle(Check1_->isChecked());
    MSChart2_->PlotField(state_, selectedField_, Check1_->isChecked());
}

} // namespace zelvora
