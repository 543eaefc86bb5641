/*
 * Picks export paths that avoid the files read as input, and runs each export. The engine's
 * producer writes through a sink into a streamed file named beside the current input. The commit's
 * outcome, success or reason, is then shown on the status line.
 */
#include "export_commands.h"

#include <QDir>

#include "core/record_view.h"
#include "decimal_separator.h"
#include "export/csv_export.h"
#include "export/file_writer.h"
#include "export/output_naming.h"
#include "export/tlm_report.h"
#include "qt_text.h"
#include "status_line.h"

namespace zelvora {

bool ExportInputs::Contains(const std::string& path) const {
    // An empty archivePath_ means no archive is open, so an empty path never matches through it.
    return session_.IsInputFile(path) || (!archivePath_.empty() && path == archivePath_);
}

QString ExportInputs::SuggestedPath(const std::string& extension, const QString& folder,
                                    const QString& fallbackName) const {
    // An open archive takes precedence over the current input as the place to name the file
    // beside.
    const std::string& beside = archivePath_.empty() ? session_.CurrentInputPath() : archivePath_;
    if (!beside.empty())
        return PathText(ExportPathFor(beside, extension, [this](const std::string& candidate) { return Contains(candidate); }));
    // With neither an archive nor an input, the fallback name goes in `folder`, or stands bare
    // when no folder is given.
    return folder.isEmpty() ? fallbackName : QDir(folder).filePath(fallbackName);
}

QString ExportInputs::Refusal(const QString& path) {
    return QString("The export would replace %1, which was read as input: choose another file.").arg(path);
}

ExportCommands::ExportCommands(ExportParts parts) : parts_(parts) {}

void ExportCommands::WriteCSVFile_Click() {
    // The locale's separator is read once per click and handed to the CSV writer.
    const char separator = LocaleDecimalSeparator();
    Write(".csv", [&](const ByteSink& sink) { WriteCsv(*parts_.state, AllFieldColumns(), separator, sink); });
}

void ExportCommands::WriteAVRCSVFile_Click() {
    const char separator = LocaleDecimalSeparator();
    Write("-avr.csv", [&](const ByteSink& sink) { WriteCsv(*parts_.state, AvrFieldColumns(), separator, sink); });
}

void ExportCommands::WriteTLMFile_Click() {
    Write(".tlm", [this](const ByteSink& sink) { sink(TlmReportBytes(ShownTextsOf(*parts_.shown))); });
}

void ExportCommands::Write(const std::string& extension, const std::function<void(const ByteSink&)>& produce) {
    const LoadSession& session = *parts_.session;
    // Without an input there is nothing to name the file after, so the export is refused and
    // nothing is written.
    if (session.CurrentInputPath().empty()) {
        parts_.status->Show(kNoInputFile, {}, StatusKind::Refusal);
        return;
    }
    // Here the name avoids only the session's own input files.
    const std::string path = ExportPathFor(session.CurrentInputPath(), extension,
                                           [&session](const std::string& candidate) { return session.IsInputFile(candidate); });
    StreamedFile file;
    // If Open fails the producer never runs; Commit still returns a result, so the failure reaches
    // the status line.
    if (file.Open(path)) produce([&file](std::string_view piece) { file.Append(piece); });
    const WriteResult result = file.Commit();
    const QString shown = PathText(path);
    if (result.ok) {
        parts_.status->Show(shown + " has been written", {shown}, StatusKind::Answer);
    } else {
        parts_.status->Show("Could not write " + shown + ": " + ReasonText(result.reason), {shown}, StatusKind::Error);
    }
}

} // namespace zelvora
