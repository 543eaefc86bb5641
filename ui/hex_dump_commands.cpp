/*
 * Connects the hex-dump view's copy handler and save action to commands whose long work runs on
 * one worker thread per job, one copy job and one save job. Each job holds a shared cancel flag
 * that the worker checks between pieces. When the worker finishes, it queues a call back onto this
 * object's thread, where the finishing method joins the thread and drops the flag. A new copy
 * stops the previous one, while a save is refused as long as another save is running.
 */
#include "hex_dump_commands.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>

#include "export/file_writer.h"
#include "export/output_naming.h"
#include "hex_dump_view.h"
#include "intake/open_command.h"
#include "qt_text.h"
#include "status_line.h"
#include "user_messages.h"

namespace zelvora {
namespace {

// Formats the size in SI units (powers of 1000) with no decimals in the current locale; for
// example, 5000000 bytes is shown as 5 MB.
QString SizeText(std::size_t bytes) {
    return QLocale().formattedDataSize(static_cast<qint64>(bytes), 0, QLocale::DataSizeSIFormat);
}

} // namespace

// The view's Ctrl+C and Copy are routed through Copy here instead of the view's own clipboard
// path, and its context-menu save action triggers the same save as the menu entry.
HexDumpCommands::HexDumpCommands(HexDumpParts parts, QObject* parent) : QObject(parent), parts_(std::move(parts)) {
    parts_.view->SetCopyHandler([this] { Copy(); });
    connect(parts_.view->SaveAction(), &QAction::triggered, this, &HexDumpCommands::SaveHexdump_Click);
    if (parts_.menu) {
        // Beside the writers of the records, above the exports that follow a separator.
        QAction* exports = nullptr;
        for (QAction* action : parts_.menu->actions())
            if (action->isSeparator() && exports == nullptr) exports = action;
        auto* save = new QAction("Save &Hexdump...", parts_.menu);
        // A null before-action appends, so a menu with no separator gets the entry at its end.
        parts_.menu->insertAction(exports, save);
        save->setObjectName("SaveHexDump");
        save->setToolTip(parts_.view->SaveAction()->toolTip());
        connect(save, &QAction::triggered, this, &HexDumpCommands::SaveHexdump_Click);
    }
}

HexDumpCommands::~HexDumpCommands() {
    // Clearing the handler first means the view keeps no call into this object once it is gone.
    parts_.view->SetCopyHandler({});
    Stop(copy_);
    Stop(save_);
}

// Does nothing on an idle job, which has no flag and no thread. The join waits until the worker
// sees the flag between pieces. A copy result it has already queued then finds its flag gone and
// is ignored.
void HexDumpCommands::Stop(Job& job) {
    if (job.cancelled) *job.cancelled = true;
    if (job.thread.joinable()) job.thread.join();
    job.cancelled.reset();
}

void HexDumpCommands::SaveHexdump_Click() {
    // An empty log gets a status message instead of a save dialog.
    if (parts_.view->TextBytes() == 0) {
        parts_.status->Show(kEmptyHexDump);
        return;
    }
    Save(parts_.view->TextPart(), "hex-dump log");
}

void HexDumpCommands::Copy() {
    // Any earlier copy is stopped first, so the newest request decides what ends up on the
    // clipboard. Text up to kCopyInPlaceBytes is built on this thread. Above that size the user
    // chooses between a file, a background copy, or any other answer, which does nothing.
    Stop(copy_);
    const std::size_t bytes = parts_.view->SelectedBytes();
    if (bytes == 0) return;
    if (bytes <= kCopyInPlaceBytes) {
        QGuiApplication::clipboard()->setText(parts_.view->SelectedText());
        return;
    }
    // On the clipboard the text takes two bytes a character, beside the log.
    const QString question =
        QString("The selection holds %1 of text. On the clipboard it takes %2 more memory, and it takes a while "
                "to prepare (the window stays usable meanwhile).\n\nSave it to a file instead?")
            .arg(SizeText(bytes), SizeText(2 * bytes));
    const int answer = parts_.messages->AskChoice(parts_.dialogParent, kCopyQuestionTitle, question,
                                                  {"&Save to File...", "&Copy Anyway", "Cancel"});
    if (answer == 0) Save(parts_.view->SelectedPart(), "selection");
    else if (answer == 1) CopyInBackground(parts_.view->SelectedPart());
}

// The part is moved into the worker and holds the chunks it reads, so new lines or a Clear on the
// view leave it unchanged. The text is reserved at the part's byte count because each Latin-1 byte
// becomes one character.
void HexDumpCommands::CopyInBackground(HexDumpPart part) {
    if (part.Size() == 0) return;
    parts_.status->Show(QString("Preparing the copy of %1 for the clipboard ...").arg(SizeText(part.Size())));
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    copy_.cancelled = cancelled;
    copy_.thread = std::thread([this, part = std::move(part), cancelled] {
        QString text;
        text.reserve(static_cast<qsizetype>(part.Size()));
        const bool whole = part.ForEachPiece([&](std::string_view piece) {
            if (*cancelled) return false;
            text += QLatin1StringView(piece.data(), static_cast<qsizetype>(piece.size()));
            return true;
        });
        // A stopped copy posts nothing; whoever stopped it has already joined the thread.
        if (!whole) return;
        QMetaObject::invokeMethod(
            this, [this, cancelled, text = std::move(text)] { CopyMade(cancelled, text); }, Qt::QueuedConnection);
    });
}

void HexDumpCommands::CopyMade(const std::shared_ptr<std::atomic<bool>>& job, const QString& text) {
    // A copy asked for since has taken this one's place.
    if (job != copy_.cancelled || *job) return;
    // The worker has already posted its last step, so this join only waits for it to leave its
    // lambda; afterwards IsCopying turns false.
    copy_.thread.join();
    copy_.cancelled.reset();
    QGuiApplication::clipboard()->setText(text);
    parts_.status->Show(QString("The selection (%1) is on the clipboard").arg(SizeText(static_cast<std::size_t>(text.size()))));
}

QString HexDumpCommands::SuggestedPath() const {
    const std::string& input = parts_.session->CurrentInputPath();
    if (!input.empty()) {
        const LoadSession& session = *parts_.session;
        return PathText(ExportPathFor(input, "-hexdump.txt",
                                      [&session](const std::string& candidate) { return session.IsInputFile(candidate); }));
    }
    const QString folder = parts_.lastFolder ? parts_.lastFolder() : QString();
    return folder.isEmpty() ? QString("hexdump.txt") : QDir(folder).filePath("hexdump.txt");
}

void HexDumpCommands::Save(HexDumpPart part, const QString& what) {
    // A second save is refused with a message rather than queued, and choosing a file that was
    // read as input is refused before any thread starts.
    if (IsSaving()) {
        parts_.status->Show("The hex dump is still being written: try again when it is done");
        return;
    }
    const QString chosen =
        parts_.messages->AskSavePath(parts_.dialogParent, kSaveDialogTitle, SuggestedPath(), kTextFileFilters);
    if (chosen.isEmpty()) return;
    const std::string path = PathBytes(chosen);
    if (parts_.session->IsInputFile(path)) {
        parts_.status->Show(QString("The hex dump would replace %1, which was read as input: choose another file.").arg(chosen),
                            {chosen});
        return;
    }
    parts_.status->Show(QString("Writing the %1 (%2) to %3 ...").arg(what, SizeText(part.Size()), chosen), {chosen});
    // In this code only the destructor's Stop sets this flag.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    save_.cancelled = cancelled;
    save_.thread = std::thread([this, part = std::move(part), path, cancelled] {
        StreamedFile file;
        // If Open fails, the loop is skipped and Commit's result is still posted like any other
        // save.
        if (file.Open(path)) {
            // The view holds LF line ends; the file is a hex-dump log, whose
            // lines end CR LF as zelvora-decode --hexdump writes them.
            std::string lines;
            part.ForEachPiece([&](std::string_view piece) {
                if (*cancelled) return false;
                // The buffer is reused for each piece, so it only grows to the size of the largest
                // piece.
                lines.clear();
                // For example, the piece "ab\ncd" gives "ab\r\n" and then "cd" with no line end,
                // because the next piece may continue that line.
                for (std::size_t start = 0; start < piece.size();) {
                    const std::size_t end = piece.find('\n', start);
                    if (end == std::string_view::npos) {
                        lines.append(piece.substr(start));
                        break;
                    }
                    lines.append(piece.substr(start, end - start));
                    lines += "\r\n";
                    start = end + 1;
                }
                file.Append(lines);
                return true;
            });
        }
        // A stop (the window closing) leaves the target as it was.
        if (*cancelled) return;
        const WriteResult result = file.Commit();
        QMetaObject::invokeMethod(this, [this, path, result] { SaveEnded(path, result); }, Qt::QueuedConnection);
    });
}

void HexDumpCommands::SaveEnded(const std::string& path, const WriteResult& result) {
    // This runs on the object's thread from the queued call after the worker has committed; the
    // join frees the job so a new save may start.
    save_.thread.join();
    save_.cancelled.reset();
    const QString shown = PathText(path);
    if (result.ok) parts_.status->Show(shown + " has been written", {shown});
    else parts_.status->Show("Could not write " + shown + ": " + ReasonText(result.reason), {shown});
}

} // namespace zelvora
