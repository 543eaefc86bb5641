// "Write CSV File", "Write AVR CSV File" and "Write TLM File": the engine makes
// the bytes from its tables and its record view, they are written beside the
// input as they are made, and the status line tells the outcome.
#pragma once

#include <QString>
#include <string>

#include "export/byte_sink.h"
#include "intake/open_command.h"

namespace zelvora {

struct RecordView;
class StatusLine;

inline constexpr const char* kNoInputFile = "no input file";

// The files an export must never replace: the inputs read and the open archive.
class ExportInputs {
public:
    ExportInputs(const LoadSession& session, std::string archivePath)
        : session_(session), archivePath_(std::move(archivePath)) {}
    bool Contains(const std::string& path) const;
    // Where the save dialog of an export starts: beside the open archive,
    // else beside the input, named as the CSV export names its file with
    // `extension`; else `fallbackName` in `folder`.
    QString SuggestedPath(const std::string& extension, const QString& folder, const QString& fallbackName) const;
    // The status line's refusal of a file chosen that is one of them.
    static QString Refusal(const QString& path);

private:
    const LoadSession& session_;
    std::string archivePath_; // empty: none open
};

struct ExportParts {
    const TelemetryState* state = nullptr;
    const LoadSession* session = nullptr;
    const RecordView* shown = nullptr; // the record on show
    StatusLine* status = nullptr;      // Text4
};

class ExportCommands {
public:
    explicit ExportCommands(ExportParts parts);

    void WriteCSVFile_Click();
    // The report of the record on show.
    void WriteTLMFile_Click();
    // Every AVR record with its own time, named "<input>-avr.csv".
    void WriteAVRCSVFile_Click();

private:
    // Writes the bytes that `produce` hands its sink to the export named
    // after the input with `extension`.
    void Write(const std::string& extension, const std::function<void(const ByteSink&)>& produce);
    ExportParts parts_;
};

} // namespace zelvora
