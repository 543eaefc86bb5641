/*
 * Fills the Limits tab's file label and six-column table, each placed on the tab page by shifting
 * its rectangle by pageOrigin. Refresh rebuilds every row from the limits' summary and the
 * telemetry state. It stores the field index and its first out-of-limits record in the Key cell's
 * user roles. A click or activation reads these back in RowChosen, which emits fieldChosen. The
 * chosen field is carried across a refresh by that stored index, not by row position.
 */
#include "limits_tab.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include "core/field_table.h"
#include "qt_text.h"
#include "twips.h"
#include "window_colors.h"
#include "window_fonts.h"
#include "window_limits.h"

namespace zelvora {
namespace {

// With both numbers held in the Key cell, RowChosen answers for any row without needing the
// summary again.
constexpr int kFieldRole = Qt::UserRole;
constexpr int kRecordRole = Qt::UserRole + 1;

// Cells are enabled and selectable but never editable; the default alignment is left and
// vertically centred.
QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(alignment);
    return item;
}

} // namespace

LimitsTab::LimitsTab(QWidget* tabPage, QPoint pageOrigin) {
    LimitsFileLabel = new QLabel(tabPage);
    LimitsFileLabel->setObjectName("LimitsFileLabel");
    LimitsFileLabel->setGeometry(TwipsRect(120, 480, 10095, 255).translated(-pageOrigin));
    LimitsFileLabel->setFont(SansFont());
    // Plain text keeps a path holding '<' or '&' shown literally instead of being read as rich
    // text.
    LimitsFileLabel->setTextFormat(Qt::PlainText);

    LimitsTable = new QTableWidget(0, kColumnCount, tabPage);
    LimitsTable->setObjectName("LimitsTable");
    LimitsTable->setGeometry(TwipsRect(120, 780, 10095, 4335).translated(-pageOrigin));
    LimitsTable->setFont(SansFont());
    LimitsTable->setHorizontalHeaderLabels({"Key", "Caption", "Worst", "Records out", "First", "Last"});
    LimitsTable->verticalHeader()->setVisible(false);
    // Each row is the font's line height plus 6 pixels.
    LimitsTable->verticalHeader()->setDefaultSectionSize(LimitsTable->fontMetrics().height() + 6);
    LimitsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    LimitsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    LimitsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LimitsTable->setAlternatingRowColors(true);
    QHeaderView* header = LimitsTable->horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    // Widths are counted in average characters: with a 7-pixel average, the Key column is 140
    // pixels. The Last column gets no width because the stretched last section takes the rest.
    const int unit = LimitsTable->fontMetrics().averageCharWidth();
    for (const auto& [column, chars] : {std::pair{kKeyColumn, 20}, {kCaptionColumn, 17}, {kWorstColumn, 7},
                                        {kRecordsOutColumn, 11}, {kFirstColumn, 23}})
        LimitsTable->setColumnWidth(column, chars * unit);
    connect(LimitsTable, &QTableWidget::cellClicked, this, [this](int row, int) { RowChosen(row); });
    connect(LimitsTable, &QTableWidget::itemActivated, this, [this](QTableWidgetItem* item) { RowChosen(item->row()); });
}

void LimitsTab::Refresh(const WindowLimits& limits, const TelemetryState& state) {
    if (!limits.Loaded()) {
        LimitsFileLabel->setText("No limits loaded (File > Load Limits...).");
    } else {
        LimitsFileLabel->setText(QString("Limits from %1").arg(PathText(limits.Path())));
    }
    const std::vector<FieldLimitSummary> rows = limits.Summary();
    // A loaded limits file with no rows shows "Limits from <path>: every field stayed green.";
    // without a file, the label keeps the load hint.
    if (limits.Loaded() && rows.empty())
        LimitsFileLabel->setText(LimitsFileLabel->text() + ": every field stayed green.");

    // The chosen field stays chosen as rows come and go.
    int chosenField = -1;
    // With no current row, item() finds no cell and chosenField stays -1.
    if (const QTableWidgetItem* current = LimitsTable->item(LimitsTable->currentRow(), kKeyColumn))
        chosenField = current->data(kFieldRole).toInt();
    // Sorting is turned off before filling so setItem cannot move rows mid-fill and scatter a
    // row's cells.
    LimitsTable->setSortingEnabled(false);
    // Shrinking drops surplus rows; every cell of each kept row is replaced below.
    LimitsTable->setRowCount(static_cast<int>(rows.size()));
    int chosenRow = -1;
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const FieldLimitSummary& summary = rows[static_cast<std::size_t>(row)];
        const FieldSpec& field = kFields[static_cast<std::size_t>(summary.field)];
        auto* key = Cell(Latin1(field.key));
        key->setData(kFieldRole, summary.field);
        key->setData(kRecordRole, summary.firstRecord);
        LimitsTable->setItem(row, kKeyColumn, key);
        LimitsTable->setItem(row, kCaptionColumn, Cell(Latin1(field.caption)));
        auto* worst = Cell(Latin1(LimitStateName(summary.worst)), Qt::AlignCenter);
        const bool red = summary.worst == LimitState::Red;
        worst->setBackground(red ? kLimitRedColor : kLimitYellowColor);
        worst->setForeground(red ? kLimitRedTextColor : kLimitYellowTextColor);
        LimitsTable->setItem(row, kWorstColumn, worst);
        LimitsTable->setItem(row, kRecordsOutColumn, Cell(QString::number(summary.recordsOut), Qt::AlignRight | Qt::AlignVCenter));
        // Records are numbered from 1. A record outside 1..Count of the field's source, such as 0,
        // gives an empty cell instead of a read past the table.
        const auto timeOf = [&](int record) {
            return record >= 1 && record <= state.Count(field.source) ? Latin1(state.Record(field.source, record).rxTime)
                                                                      : QString();
        };
        LimitsTable->setItem(row, kFirstColumn, Cell(timeOf(summary.firstRecord)));
        LimitsTable->setItem(row, kLastColumn, Cell(timeOf(summary.lastRecord)));
        if (summary.field == chosenField) chosenRow = row;
    }
    // When the old field is no longer listed, the selection and current cell are cleared, so the
    // next Refresh finds nothing to restore.
    if (chosenRow >= 0) {
        LimitsTable->setCurrentCell(chosenRow, kKeyColumn);
    } else {
        LimitsTable->clearSelection();
        LimitsTable->setCurrentCell(-1, -1);
    }
}

void LimitsTab::RowChosen(int row) {
    const QTableWidgetItem* key = LimitsTable->item(row, kKeyColumn);
    // With no Key cell at that row, nothing is emitted.
    if (!key) return;
    emit fieldChosen(key->data(kFieldRole).toInt(), key->data(kRecordRole).toInt());
}

} // namespace zelvora
