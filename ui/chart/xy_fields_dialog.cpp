/*
 * Builds the two field lists for an X-Y plot. The X list is filled once with each field of both
 * frame kinds. The Y list is refilled by FillYList whenever X changes, holding only the X field's
 * kind without X itself. Both lists carry the field index as item data, and XField and YField read
 * it back.
 */
#include "xy_fields_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/field_table.h"
#include "ui/qt_text.h"

namespace zelvora {

namespace {

// Captions repeat ("Reset Count"); the key tells the fields apart.
QString ItemText(const FieldSpec& field) {
    // Captions and units are converted with Latin1.
    QString text = Latin1(field.caption);
    if (!field.unit.empty()) text += " (" + Latin1(field.unit) + ")";
    return text + "  [" + Latin1(field.key) + "]";
}

QString FrameText(FrameKind kind) { return kind == FrameKind::Stm ? QObject::tr("STM32") : QObject::tr("AVR"); }

// -1 when no item carries that field index.
int IndexOfField(const QComboBox& list, int field) { return list.findData(field); }

} // namespace

XyFieldsDialog::XyFieldsDialog(int xField, int yField, QWidget* parent)
    : QDialog(parent), xList_(new QComboBox(this)), yList_(new QComboBox(this)) {
    setObjectName("XyFieldsDialog");
    setWindowTitle(tr("Plot X-Y"));
    xList_->setObjectName("XyXField");
    yList_->setObjectName("XyYField");
    // STM32 fields come first, then AVR, each text prefixed with its frame kind.
    for (const FrameKind kind : {FrameKind::Stm, FrameKind::Avr}) {
        for (const FieldSpec& field : kFields)
            if (field.source == kind) xList_->addItem(FrameText(kind) + ": " + ItemText(field), field.index);
    }
    // Both indices must be in range, differ and come from one frame kind, otherwise the RSSI pair
    // is offered.
    const bool fits = xField >= 0 && xField < kFieldCount && yField >= 0 && yField < kFieldCount && xField != yField &&
                      kFields[static_cast<std::size_t>(xField)].source == kFields[static_cast<std::size_t>(yField)].source;
    if (!fits) {
        xField = kFirstXyXField;
        yField = kFirstXyYField;
    }
    xList_->setCurrentIndex(IndexOfField(*xList_, xField));
    // Filled once by hand before the connection exists, so setting the X choice above triggers no
    // second fill.
    FillYList(yField);
    // YField() is read before FillYList clears the list, so the current Y field is kept if it
    // belongs to the new kind.
    connect(xList_, &QComboBox::currentIndexChanged, this, [this] { FillYList(YField()); });

    auto* note = new QLabel(tr("A point per record: both fields come from the same frame."), this);
    note->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(tr("&X axis:"), xList_);
    form->addRow(tr("&Y axis:"), yList_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
}

int XyFieldsDialog::XField() const { return xList_->currentData().toInt(); }

// -1 when the Y list is empty or has nothing chosen.
int XyFieldsDialog::YField() const { return yList_->currentIndex() < 0 ? -1 : yList_->currentData().toInt(); }

void XyFieldsDialog::FillYList(int keep) {
    const int x = XField();
    const FrameKind kind = kFields[static_cast<std::size_t>(x)].source;
    yList_->clear();
    for (const FieldSpec& field : kFields)
        if (field.source == kind && field.index != x) yList_->addItem(ItemText(field), field.index);
    const int kept = IndexOfField(*yList_, keep);
    // A kept field no longer offered falls back to the first item.
    yList_->setCurrentIndex(kept >= 0 ? kept : 0);
}

} // namespace zelvora
