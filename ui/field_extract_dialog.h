// "Export Fields...": the fields to write (the field table's, grouped by
// frame kind, each with its unit and key) and the range of reception times.
// The columns follow the order in which the fields were chosen, the chart's
// fields first; the line above the buttons shows the header they make. The
// form is checked before the dialog closes.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "archive/mission_archive.h"
#include "core/field_table.h"

class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace zelvora {

struct FieldExtractRequest {
    std::vector<int> fields; // field indices, in column order
    archive::TimeRange range;
};

// The request the choice and the range texts give, or the message that says what to mend.
struct FieldExtractForm {
    std::optional<FieldExtractRequest> request;
    QString error;
};
FieldExtractForm CheckFieldExtractForm(const std::vector<int>& fields, const QString& from, const QString& to);

inline constexpr const char* kNoFieldChosen = "Choose at least one field: the export writes the fields ticked.";

class FieldExtractDialog : public QDialog {
    Q_OBJECT
public:
    // chosen: the fields ticked at the start, in column order (the chart's).
    // range: the range at the start (the chart's visible one); open ends stay empty.
    FieldExtractDialog(const std::vector<int>& chosen, const archive::TimeRange& range, QWidget* parent = nullptr);

    // The fields ticked, in column order.
    const std::vector<int>& Chosen() const { return order_; }
    // Ticks or clears a field, as a click on its box does.
    void SetChosen(int field, bool chosen);
    // The checked form after the dialog was accepted.
    std::optional<FieldExtractRequest> Request() const { return request_; }
    // Closes the dialog only when the form is right; otherwise says why.
    void accept() override;

    QTreeWidget* fieldTree = nullptr;
    QLineEdit* fromEdit = nullptr;
    QLineEdit* toEdit = nullptr;
    QLabel* columnsLabel = nullptr; // "Columns: time;id;config"
    QLabel* errorLabel = nullptr;

private:
    void ItemChanged(QTreeWidgetItem* item);
    void ShowColumns();

    std::array<QTreeWidgetItem*, kFieldCount> items_{};
    std::vector<int> order_;
    std::optional<FieldExtractRequest> request_;
};

} // namespace zelvora
