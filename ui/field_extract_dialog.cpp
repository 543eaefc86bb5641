/*
 * Builds the dialog that picks fields and a time range for the field export. A two-level tree
 * lists the fields under their frame kind. Every tick or untick goes through ItemChanged, which
 * keeps order_ in the order the fields were ticked and refreshes the column header label. accept
 * runs the same check that CheckFieldExtractForm offers to tests. It stores the request only when
 * that check passes, so Request is read after exec returns Accepted.
 */
#include "field_extract_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "archive_range_bar.h"
#include "dialog_parts.h"
#include "qt_text.h"
#include "window_archive.h"

namespace zelvora {

namespace {

// ItemChanged treats a row without this data as a group row and ignores it, so tristate changes on
// a group never enter order_.
constexpr int kFieldRole = Qt::UserRole; // a field row's index; none on a frame kind's row

QLineEdit* BoundEdit(const char* name, const QString& placeholder, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    edit->setClearButtonEnabled(true);
    edit->setToolTip("Reception time in UTC: a day (from its midnight) or a day and a time; empty for no bound");
    return edit;
}

} // namespace

FieldExtractForm CheckFieldExtractForm(const std::vector<int>& fields, const QString& from, const QString& to) {
    // The field choice is checked before the range texts, so a bad date is only reported once at
    // least one field is ticked.
    if (fields.empty()) return {std::nullopt, kNoFieldChosen};
    QString error;
    const std::optional<archive::TimeRange> range = RangeOfTexts(from, to, error);
    if (!range) return {std::nullopt, error};
    return {FieldExtractRequest{fields, *range}, {}};
}

FieldExtractDialog::FieldExtractDialog(const std::vector<int>& chosen, const archive::TimeRange& range, QWidget* parent)
    : QDialog(parent) {
    setObjectName("FieldExtractDialog");
    setWindowTitle("Export Fields");

    fieldTree = new QTreeWidget(this);
    fieldTree->setObjectName("fieldTree");
    fieldTree->setColumnCount(3);
    fieldTree->setHeaderLabels({"Field", "Unit", "Key"});
    fieldTree->setRootIsDecorated(true);
    fieldTree->setUniformRowHeights(true);
    for (const auto& [kind, caption] : {std::pair{FrameKind::Stm, "STM32 frame"}, std::pair{FrameKind::Avr, "AVR frame"}}) {
        auto* group = new QTreeWidgetItem(fieldTree, {caption});
        // With auto-tristate, ticking a group ticks its children one by one. Each child fires
        // itemChanged, so the children join order_ in tree order.
        group->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        group->setFirstColumnSpanned(true);
        for (const FieldSpec& field : kFields) {
            if (field.source != kind) continue;
            auto* item = new QTreeWidgetItem(group, {Latin1(field.caption), Latin1(field.unit), Latin1(field.key)});
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
            item->setData(0, kFieldRole, field.index);
            // The field's index selects its slot in items_, so each index must lie in
            // 0..kFieldCount-1.
            items_[static_cast<std::size_t>(field.index)] = item;
        }
        group->setExpanded(true);
    }
    // This runs before the tree is connected, so SetChosen calls ItemChanged itself and order_
    // follows the chart's order. A field repeated in chosen is added once. ShowColumns does
    // nothing yet because columnsLabel is still null.
    for (const int field : chosen) SetChosen(field, true);
    fieldTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    fieldTree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Once connected, SetChosen reaches ItemChanged twice: once through the signal and once
    // directly. The second call finds order_ already in agreement and returns.
    connect(fieldTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { ItemChanged(item); });
    fieldTree->setIndentation(fieldTree->fontMetrics().horizontalAdvance("M"));

    auto* clear = new QPushButton("C&lear", this);
    clear->setObjectName("clearFields");
    clear->setToolTip("Untick every field");
    connect(clear, &QPushButton::clicked, this, [this] {
        // The loop runs over a copy because each SetChosen erases from order_.
        for (const int field : std::vector<int>(order_)) SetChosen(field, false);
    });
    columnsLabel = new QLabel(this);
    columnsLabel->setObjectName("columnsLabel");
    columnsLabel->setWordWrap(true);
    columnsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* columnsRow = new QHBoxLayout;
    columnsRow->addWidget(columnsLabel, 1);
    columnsRow->addWidget(clear, 0, Qt::AlignTop);

    fromEdit = BoundEdit("fromEdit", "the first record", this);
    toEdit = BoundEdit("toEdit", "after the last record", this);
    // An open end leaves its edit empty, and the placeholder tells what the empty bound means.
    if (range.from) fromEdit->setText(RangeBoundText(*range.from));
    if (range.to) toEdit->setText(RangeBoundText(*range.to));
    auto* form = new QFormLayout;
    form->addRow("&From (UTC):", fromEdit);
    form->addRow("&To (UTC):", toEdit);

    errorLabel = FormErrorLabel(this);
    QDialogButtonBox* buttons = FormButtons(this, "&Export...");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("One line per record that holds a field ticked, in reception time order.", this));
    layout->addWidget(fieldTree, 1);
    layout->addLayout(columnsRow);
    layout->addLayout(form);
    layout->addWidget(new QLabel("Times as YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS, From up to, not including, To.", this));
    layout->addWidget(errorLabel);
    layout->addWidget(buttons);
    // This is the first call that reaches the label, since the calls made while ticking the
    // chart's fields came before it existed.
    ShowColumns();
    // The list shows a dozen fields and scrolls; a short screen takes fewer.
    const int row = fieldTree->sizeHintForRow(0);
    fieldTree->setMinimumHeight(row * 5);
    // The dialog's natural height is swapped from the tree's hint to 13 rows. For example, with
    // 20-pixel rows the tree gets 260 pixels, and the result is capped at nine tenths of the
    // screen's available height.
    int height = sizeHint().height() - fieldTree->sizeHint().height() + row * 13;
    if (const QScreen* screen = parent != nullptr ? parent->screen() : this->screen())
        height = std::min(height, screen->availableGeometry().height() * 9 / 10);
    resize(fieldTree->header()->length() + 60, height);
}

void FieldExtractDialog::SetChosen(int field, bool chosen) {
    // Indices outside the field table are ignored rather than indexing items_.
    if (field < 0 || field >= kFieldCount) return;
    QTreeWidgetItem* item = items_[static_cast<std::size_t>(field)];
    const Qt::CheckState state = chosen ? Qt::Checked : Qt::Unchecked;
    if (item->checkState(0) != state) item->setCheckState(0, state);
    // Called before the tree is connected too.
    ItemChanged(item);
}

void FieldExtractDialog::ItemChanged(QTreeWidgetItem* item) {
    const QVariant data = item->data(0, kFieldRole);
    if (!data.isValid()) return;
    const int field = data.toInt();
    const bool chosen = item->checkState(0) == Qt::Checked;
    const auto at = std::find(order_.begin(), order_.end(), field);
    // Nothing changes when order_ already agrees with the box, which makes repeated calls for one
    // field harmless.
    if (chosen == (at != order_.end())) return;
    // A new tick goes to the end and an untick closes the gap, so the columns keep the order in
    // which the fields were ticked.
    if (chosen) order_.push_back(field);
    else order_.erase(at);
    ShowColumns();
}

void FieldExtractDialog::ShowColumns() {
    if (columnsLabel == nullptr) return;
    if (order_.empty()) {
        columnsLabel->setText("No field ticked.");
        return;
    }
    QString header = "time";
    // For example, with order_ holding fields 5 then 2, the label shows time followed by field 5's
    // key and then field 2's key, separated by semicolons.
    for (const int field : order_) header += ";" + Latin1(kFields[static_cast<std::size_t>(field)].key);
    columnsLabel->setText("Columns: " + header);
}

void FieldExtractDialog::accept() {
    const FieldExtractForm checked = CheckFieldExtractForm(order_, fromEdit->text(), toEdit->text());
    // On a bad form the dialog stays open and shows the error under the form.
    if (!checked.request) {
        errorLabel->setText(checked.error);
        errorLabel->show();
        return;
    }
    // request_ is set only here, so Request stays nullopt after a cancel.
    request_ = checked.request;
    QDialog::accept();
}

} // namespace zelvora
