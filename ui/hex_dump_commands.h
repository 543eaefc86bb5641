// "Save Hexdump..." and the copy of the hex-dump log's selection. The log of
// a long session runs to hundreds of megabytes, so neither may hold the
// window's thread while it goes through the text: the file is written on a
// thread of its own, streamed through the safe writer (a temporary file
// renamed over the target); a selection above kCopyInPlaceBytes is copied
// only when the user, asked, prefers that to a file, and its clipboard text
// is then made on another thread. Both read a part of the log taken as it
// stood (HexDumpPart), so lines that arrive meanwhile or a Clear change
// nothing of what is written or copied.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class QMenu;
class QWidget;

namespace zelvora {

class HexDumpPart;
class HexDumpView;
class LoadSession;
class StatusLine;
class UserMessages;
struct WriteResult;

// Selections up to this size go to the clipboard at once: making their text
// takes a few milliseconds.
inline constexpr std::size_t kCopyInPlaceBytes = std::size_t{4} << 20;
inline constexpr const char* kCopyQuestionTitle = "Copy Hexdump";
inline constexpr const char* kSaveDialogTitle = "Save Hexdump";
inline constexpr const char* kEmptyHexDump = "The hex-dump log is empty: nothing to save";

struct HexDumpParts {
    HexDumpView* view = nullptr;
    UserMessages* messages = nullptr; // the copy question and the save dialog
    StatusLine* status = nullptr;
    QWidget* dialogParent = nullptr;
    // Names the file the dialog suggests, and the inputs never replaced.
    const LoadSession* session = nullptr;
    // Where the dialog starts when nothing was read yet; empty for its default.
    std::function<QString()> lastFolder;
    // The menu that takes "Save Hexdump..." (TLM File); none when null.
    QMenu* menu = nullptr;
};

class HexDumpCommands : public QObject {
    Q_OBJECT
public:
    explicit HexDumpCommands(HexDumpParts parts, QObject* parent = nullptr);
    // A copy or a save still running is stopped (a file being written is
    // left as it was) and its thread waited for.
    ~HexDumpCommands() override;

    // "Save Hexdump...": the whole log, to a file the user chooses.
    void SaveHexdump_Click();
    // The log's Ctrl+C and "Copy". The newest copy wins: one still being
    // made is dropped.
    void Copy();

    // A large selection's clipboard text is being made.
    bool IsCopying() const { return copy_.thread.joinable(); }
    bool IsSaving() const { return save_.thread.joinable(); }

private:
    struct Job {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };
    void Save(HexDumpPart part, const QString& what);
    void CopyInBackground(HexDumpPart part);
    void CopyMade(const std::shared_ptr<std::atomic<bool>>& job, const QString& text);
    void SaveEnded(const std::string& path, const WriteResult& result);
    QString SuggestedPath() const;
    static void Stop(Job& job);

    HexDumpParts parts_;
    Job copy_;
    Job save_;
};

} // namespace zelvora
