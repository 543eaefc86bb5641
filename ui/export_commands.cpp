#include "export_commands.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "decimal_separator.h"
#include "export/csv_export.h"
#include "export/file_writer.h"
#include "export/output_naming.h"
#include "export/tlm_report.h"
#include "field_grid.h"

namespace zelvora {
namespace {

QString PathText(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string Latin1Bytes(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

ExportCommands::ExportCommands(ExportParts parts) : parts_(parts) {}

void ExportCommands::WriteCSVFile_Click() {
    if (parts_.session->CurrentInputPath().empty()) {
        parts_.Text4->setText(kNoInputFile);
        return;
    }
    Write(".csv", CsvExportBytes(*parts_.state, LocaleDecimalSeparator()));
}

void ExportCommands::WriteTLMFile_Click() {
    if (parts_.session->CurrentInputPath().empty()) {
        parts_.Text4->setText(kNoInputFile);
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
    if (result.ok) {
        parts_.Text4->setText(PathText(path) + " has been written");
    } else {
        parts_.Text4->setText(PathText(path) + " could not be written: " +
                              QString::fromLocal8Bit(result.error.data(), static_cast<qsizetype>(result.error.size())));
    }
}

} // namespace zelvora
