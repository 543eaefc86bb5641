// The two open commands without any window: the resets of each command, the
// sorted file list and the load loop. The window and the command-line decoder
// both drive loads through this.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/reader_events.h"
#include "core/telemetry_state.h"

namespace zelvora {

enum class OpenKind { Kiss, Satnogs };

// Identity of a file read as input, so that exports never replace one.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

class LoadSession {
public:
    // The sorted list of chosen files (List3) and the command that filled it.
    const std::vector<std::string>& FileList() const { return fileList_; }
    OpenKind FileListKind() const { return fileListKind_; }
    const std::string& CurrentInputPath() const { return currentInputPath_; }
    // Files read as input during this run (device and inode).
    const std::vector<FileIdentity>& InputsRead() const { return inputsRead_; }
    bool IsInputFile(const std::string& path) const;

    // Replaces the list by a selection, sorted byte by byte with ASCII
    // letters folded to lower case; equal names keep their given order.
    void SetFileList(std::vector<std::string> paths, OpenKind kind);
    // Records that come from no file (a live session) are exported as if read
    // from `path`: they must not take the name of a file read before, whose
    // exports they would replace.
    void NameRecordsAfter(std::string path) { currentInputPath_ = std::move(path); }
    // A file no export may replace though it was not read as input (a mission archive).
    void KeepFromExports(const std::string& path);

    // Runs the load loop over the list: for each entry sets the current
    // input path, calls beforeFile(path) (status text, pending events; it
    // returns false to stop the load), then the reader of the list's kind.
    // Returns false when beforeFile stopped the load.
    bool LoadList(TelemetryState& state, ReaderEvents& events,
                  const std::function<bool(const std::string&)>& beforeFile = {});
    // The same loop with another reading of each file (adding it to an
    // archive, say): readFile(kind, path) in place of the reader.
    using FileReading = std::function<void(OpenKind, const std::string&)>;
    bool ForEachFile(const std::function<bool(const std::string&)>& beforeFile, const FileReading& readFile);

private:
    std::vector<std::string> fileList_;
    OpenKind fileListKind_ = OpenKind::Kiss;
    std::string currentInputPath_;
    std::vector<FileIdentity> inputsRead_;
};

// The tables each command starts afresh: "Open Kissfile" empties both,
// "Open SatNOGS CSV" only the STM32 table (its AVR records are appended).
void ResetCountsForOpen(TelemetryState& state, OpenKind kind);

// Sorts paths as the file list does (stable, ASCII case folded).
void SortFileList(std::vector<std::string>& paths);

// The dialog's selection text: one full path, or folder NUL name NUL name ...
// Gives the full paths joined with "/".
std::vector<std::string> SplitSelectionText(const std::string& selection);

// File identity of a path (following links; "-" is standard input); nullopt
// when it cannot be stat'ed.
std::optional<FileIdentity> IdentityOf(const std::string& path);

} // namespace zelvora
