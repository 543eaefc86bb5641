// "Export Fields..." in the TLM File menu: chosen fields of both frame kinds
// over a range of reception times, one line per record in time order, the
// very bytes of zelvora-decode --fields ... --extract. The chart's fields and
// its visible time range are offered first; the file is written safely, as
// the CSV export's, and the status line tells the outcome.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "field_extract_dialog.h"

class QWidget;

namespace zelvora {

class FieldChart;
class LoadSession;
class StatusLine;
class TelemetryState;
class UserMessages;
class WindowArchive;

inline constexpr const char* kExportFieldsTitle = "Export Fields";

// The dialog, behind an interface so that tests can answer it.
class FieldExtractQuestion {
public:
    virtual ~FieldExtractQuestion() = default;
    // nullopt when cancelled.
    virtual std::optional<FieldExtractRequest> Ask(QWidget* parent, const std::vector<int>& chosen,
                                                   const archive::TimeRange& range) = 0;
};

class QtFieldExtractQuestion : public FieldExtractQuestion {
public:
    std::optional<FieldExtractRequest> Ask(QWidget* parent, const std::vector<int>& chosen,
                                           const archive::TimeRange& range) override;
};

struct FieldExtractParts {
    QWidget* window = nullptr;
    const TelemetryState* state = nullptr;
    const LoadSession* session = nullptr;
    const WindowArchive* archive = nullptr;
    const FieldChart* chart = nullptr;
    StatusLine* status = nullptr;
    UserMessages* messages = nullptr; // the save dialog
    FieldExtractQuestion* question = nullptr;
    std::function<QString()> lastFolder; // where the save dialog starts when nothing was read
};

class FieldExtractCommand {
public:
    explicit FieldExtractCommand(FieldExtractParts parts) : parts_(std::move(parts)) {}
    void ExportFields_Click();

private:
    FieldExtractParts parts_;
};

} // namespace zelvora
