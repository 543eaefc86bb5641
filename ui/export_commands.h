// "Write CSV File", "Write AVR CSV File" and "Write TLM File": the engine makes
// the bytes from its tables and its record view, they are written beside the
// input as they are made, and the status line tells the outcome.
#pragma once

#include <QString>

#include "export/byte_sink.h"
#include "intake/open_command.h"

namespace zelvora {

struct RecordView;
class StatusLine;

inline constexpr const char* kNoInputFile = "no input file";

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
