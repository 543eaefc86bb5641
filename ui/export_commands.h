// "Write CSV File", "Write AVR CSV File" and "Write TLM File": the engine makes the bytes, the
// file is written beside the input and the status line tells the outcome.
#pragma once

#include <QString>

#include "intake/open_command.h"

class QLabel;

namespace zelvora {

class FieldGrid;
class StatusLine;

inline constexpr const char* kNoInputFile = "no input file";

struct ExportParts {
    const TelemetryState* state = nullptr;
    const LoadSession* session = nullptr;
    const FieldGrid* grid = nullptr;
    const QLabel* Label1 = nullptr;
    StatusLine* status = nullptr; // Text4
};

class ExportCommands {
public:
    explicit ExportCommands(ExportParts parts);

    void WriteCSVFile_Click();
    // The report of the record on show, from the texts the window shows.
    void WriteTLMFile_Click();
    // Every AVR record with its own time, named "<input>-avr.csv".
    void WriteAVRCSVFile_Click();

private:
    void Write(const std::string& extension, const std::string& bytes);
    ExportParts parts_;
};

} // namespace zelvora
