/*
 * Runs the "Export Fields" command from start to finish. It collects the chart's fields and its
 * visible range, lets the question interface edit them, and asks for a save path. It refuses a
 * path that belongs to the session's inputs, then streams the extract into a StreamedFile. Only
 * after Commit does the status line report an error or the record count.
 */
#include "field_extract_command.h"

#include "archive_range_bar.h"
#include "chart/field_chart.h"
#include "decimal_separator.h"
#include "export/field_extract.h"
#include "export/file_writer.h"
#include "export_commands.h"
#include "qt_text.h"
#include "status_line.h"
#include "user_messages.h"
#include "window_archive.h"

namespace zelvora {

std::optional<FieldExtractRequest> QtFieldExtractQuestion::Ask(QWidget* parent, const std::vector<int>& chosen,
                                                               const archive::TimeRange& range) {
    FieldExtractDialog dialog(chosen, range, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Request();
}

void FieldExtractCommand::ExportFields_Click() {
    parts_.status->UserActs();
    std::vector<int> chartFields;
    for (const std::string& key : parts_.chart->ChartFieldKeys())
        if (const FieldSpec* field = FieldByKey(key)) chartFields.push_back(field->index);
    archive::TimeRange chartRange;
    // With no visible range, the default-constructed range is passed on unchanged.
    if (const auto visible = parts_.chart->VisibleTimeRange()) chartRange = WholeSecondsOf(*visible);
    const std::optional<FieldExtractRequest> request = parts_.question->Ask(parts_.window, chartFields, chartRange);
    if (!request) return;

    const ExportInputs inputs(*parts_.session, parts_.archive->Path());
    const QString chosen =
        parts_.messages->AskSavePath(parts_.window, kExportFieldsTitle,
                                     inputs.SuggestedPath("-fields.csv", parts_.lastFolder(), "fields.csv"),
                                     {"CSV Files (*.csv)", "All Files (*)"});
    if (chosen.isEmpty()) return;
    const std::string path = PathBytes(chosen);
    // Writing onto one of the session's own input files is refused before anything is opened, with
    // a status line that names the path.
    if (inputs.Contains(path)) {
        parts_.status->Show(ExportInputs::Refusal(chosen), {chosen}, StatusKind::Refusal);
        return;
    }
    StreamedFile file;
    std::int64_t records = 0;
    // The extract is written piece by piece through the callback. Nothing is written if Open
    // fails, and the count stays zero.
    if (file.Open(path))
        records = WriteFieldExtract(*parts_.state, request->fields, {request->range.from, request->range.to},
                                    LocaleDecimalSeparator(), [&file](std::string_view piece) { file.Append(piece); });
    // Commit is reached whether or not Open succeeded, and its result alone decides which message
    // is shown.
    const WriteResult result = file.Commit();
    if (!result.ok) {
        parts_.status->Show("Could not write " + chosen + ": " + ReasonText(result.reason), {chosen}, StatusKind::Error);
        return;
    }
    // One record reads "1 record written to …"; any other count, zero included, takes the plural.
    parts_.status->Show(QString("%1 %2 written to %3").arg(GroupedCount(records), records == 1 ? "record" : "records", chosen),
                        {chosen}, StatusKind::Answer);
}

} // namespace zelvora
