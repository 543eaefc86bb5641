#include "export_commands.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "decimal_separator.h"
#include "export/avr_csv_export.h"
#include "export/csv_export.h"
#include "export/file_writer.h"
#include "export/output_naming.h"
#include "export/tlm_report.h"
#include "field_grid.h"
#include "qt_text.h"
#include "status_line.h"

namespace zelvora {
ExportCommands::ExportCommands(ExportParts parts) : parts_(parts) {}

void ExportCommands::WriteCSVFile_Click() {
    if (parts_.session->CurrentInputPath().empty()) {
        parts_.status->Show(kNoInputFile);
        return;
    }
    Write(".csv", CsvExportBytes(*parts_.state, LocaleDecimalSeparator()));
}

void ExportCommands::WriteAVRCSVFile_Click() {
    if (parts_.session->CurrentInputPath().empty()) {
        parts_.status->Show(kNoInputFile);
        return;
    }
    Write("-avr.csv", AvrCsvExportBytes(*parts_.state, LocaleDecimalSeparator()));
}

void ExportCommands::WriteTLMFile_Click() {
    if (parts_.session->CurrentInputPath().empty()) {
        parts_.status->Show(kNoInputFile);
        return;
    }
    ShownTexts shown;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        shown.captions[i] = Latin1Bytes(parts_.grid->Option1[i]->text());
        shown.values[i] = Latin1Bytes(parts_.grid->Text1[i]->text());
        shown.units[i] = Latin1Bytes(parts_.grid->Label2[i]->text());
    }
    shown.beacon = Latin1Bytes(parts_.Label1->text());
    Write(".tlm", TlmReportBytes(shown));
}

void ExportCommands::Write(const std::string& extension, const std::string& bytes) {
    const LoadSession& session = *parts_.session;
    const std::string path = ExportPathFor(session.CurrentInputPath(), extension,
                                           [&session](const std::string& candidate) { return session.IsInputFile(candidate); });
    const WriteResult result = WriteFileReplacing(path, bytes);
    const QString shown = PathText(path);
    if (result.ok) {
        parts_.status->Show(shown + " has been written", {shown});
    } else {
        parts_.status->Show("Could not write " + shown + ": " + ReasonText(result.reason), {shown});
    }
}

} // namespace zelvora
