/*
 * Copies the engine's RecordView into the window: the scroll bar's value goes to the view, and the
 * bar takes back the view's maximum and position. Only a shown record's counter, value texts,
 * reception time and beacon label are written. ClearValues empties the view and the grid together.
 */
#include "record_view_mirror.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>

#include "decimal_separator.h"
#include "field_grid.h"
#include "fitted_text.h"
#include "qt_text.h"
#include "window_fonts.h"

namespace zelvora {
RecordViewMirror::RecordViewMirror(const TelemetryState& state, RecordViewWidgets widgets)
    : state_(state), widgets_(widgets) {}

void RecordViewMirror::HScroll1_Change() {
    const bool shown = view_.MoveTo(widgets_.HScroll1->value(), state_, LocaleDecimalSeparator());
    {
        // Setting the range and position here must not raise another Change.
        const QSignalBlocker blocker(widgets_.HScroll1);
        widgets_.HScroll1->setMaximum(view_.maximum);
        widgets_.HScroll1->setValue(view_.position);
    }
    // When MoveTo shows nothing, the widgets keep the previous record's texts.
    if (!shown) return;
    SetFittedText(widgets_.Text2, SansFont(), Latin1(view_.counterText));
    widgets_.grid->SetValueTexts(view_.valueTexts);
    widgets_.Label6->setText(Latin1(view_.rxTimeLabel));
    widgets_.Label1->setText(Latin1(view_.beaconLabel));
}

void RecordViewMirror::ClearValues() {
    view_.ClearValues();
    widgets_.grid->ClearValues();
}

} // namespace zelvora
