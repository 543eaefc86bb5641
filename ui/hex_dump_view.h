// The hex-dump log: a read-only view over lines kept as ISO-8859-1 bytes in
// large pieces with an index of where each line starts, drawing only the
// lines in sight. A text box would hold several times the text (a 100 MB KISS
// log gives some 270 MB of dump); here the memory stays close to the text and
// appending a line costs the same at any length of the log. Lines can be
// selected with the mouse and the keyboard and copied (Ctrl+C, the context
// menu); Ctrl+A selects everything; "Clear" in the context menu empties the
// log and gives its memory back to the system.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QAction;

namespace zelvora {

// A part of the log's text as it stood when taken, lines ended by LF. It
// shares the log's memory rather than copying it, so another thread may read
// it while the log goes on taking lines; what it holds stays readable after
// the log's Clear, and is given back when the last copy of it ends.
class HexDumpPart {
public:
    std::size_t Size() const { return size_; }
    // Hands on the text in order, in pieces of at most a few MB; stops early,
    // returning false, when `take` returns false.
    bool ForEachPiece(const std::function<bool(std::string_view)>& take) const;

private:
    friend class HexDumpView;
    struct Piece {
        std::shared_ptr<const char[]> memory; // keeps `bytes` alive
        std::string_view bytes;
    };
    std::vector<Piece> pieces_;
    std::string openLine_; // the part of a line still open, copied: it may yet change
    std::size_t size_ = 0;
};

class HexDumpView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // A place in the text: a line and a character column in it.
    struct Position {
        qsizetype line = 0;
        qsizetype column = 0;
        bool operator==(const Position&) const = default;
    };

    explicit HexDumpView(QWidget* parent = nullptr);
    ~HexDumpView() override;

    // One or more lines, each ended by LF or CR LF (the CR is not kept); a
    // text without a final line end leaves its last line open for the next.
    void Append(std::string_view text);
    // Empties the log and gives its memory back.
    void Clear();

    // Lines, the open last one included.
    qsizetype LineCount() const { return static_cast<qsizetype>(lines_.size()); }
    QString Line(qsizetype index) const;
    // The whole text, every ended line followed by LF (as a text box gives it).
    QString Text() const;
    HexDumpPart TextPart() const { return PartBetween(0, textBytes_); }
    // Characters of the text, LFs included.
    std::size_t TextBytes() const { return textBytes_; }
    // Bytes allocated to hold the text and its index.
    std::size_t MemoryBytes() const;

    Position CursorPosition() const { return cursor_; }
    bool HasSelection() const { return !(anchor_ == cursor_); }
    QString SelectedText() const;
    // Characters of the selection, LFs included, counted without making its text.
    std::size_t SelectedBytes() const;
    HexDumpPart SelectedPart() const;
    void SelectAll();
    // Ctrl+C and "Copy": the copy handler's to do when there is one (the
    // window's, which keeps a large selection off its thread), else the
    // selected text goes to the clipboard at once.
    void CopySelection();
    void SetCopyHandler(std::function<void()> handler) { copyHandler_ = std::move(handler); }
    QAction* ClearAction() const { return clearAction_; }
    // "Save Hexdump..." of the context menu; whoever saves the log connects to it.
    QAction* SaveAction() const { return saveAction_; }
    // Brings the scroll bars up to lines appended since the last turn of the
    // event loop (which does it by itself).
    void Refresh();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    // Lines follow each other in a chunk, each ended line with its LF. A
    // chunk is mapped from the system of its own, so that Clear gives it
    // back whatever the C library's heap does with its freed blocks.
    struct Chunk {
        std::shared_ptr<char[]> bytes;
        std::size_t start = 0; // where its first byte stands in the text
        std::uint32_t capacity = 0;
        std::uint32_t used = 0;
    };
    struct LineStart {
        std::uint32_t chunk = 0;
        std::uint32_t offset = 0;
    };

    // A line's characters, its LF left out.
    std::string_view LineBytes(qsizetype index) const;
    // Where a place stands in the text, counted in characters from its start.
    std::size_t TextOffset(Position position) const;
    // The text from `begin` to `end` (text offsets).
    HexDumpPart PartBetween(std::size_t begin, std::size_t end) const;
    // The selection's ends, the earlier first.
    std::pair<Position, Position> SelectionEnds() const;
    // Room for `bytes` more in the last chunk, which then also holds the open line.
    void MakeRoom(std::size_t bytes);
    void AddLineStart(LineStart start);
    void UpdateScrollBars();
    void MeasureFont();
    int LineHeight() const;
    int CharWidth() const;
    int VisibleLines() const;
    Position PositionAt(QPoint point) const;
    Position Clamped(Position position) const;
    void MoveCursor(Position to, bool extend);
    void EnsureCursorVisible();
    bool IsNavigationKey(const QKeyEvent* key) const;

    std::vector<Chunk> chunks_;
    std::vector<LineStart> lines_;
    bool lastLineOpen_ = false;
    std::size_t textBytes_ = 0;
    qsizetype longestLine_ = 0;
    int lineHeight_ = 1;
    int charWidth_ = 1;
    int ascent_ = 0;
    // What the scroll bars were last set for.
    int shownVisible_ = -1;
    qsizetype shownLines_ = -1;
    qsizetype shownLongest_ = -1;
    int shownWidth_ = -1;
    bool refreshPending_ = false;
    bool followEnd_ = false;
    Position anchor_;
    Position cursor_;
    QAction* copyAction_ = nullptr;
    QAction* selectAllAction_ = nullptr;
    QAction* clearAction_ = nullptr;
    QAction* saveAction_ = nullptr;
    std::function<void()> copyHandler_;
};

} // namespace zelvora
