// The hex-dump log: a read-only view over lines kept as ISO-8859-1 bytes in
// large pieces with an index of where each line starts, drawing only the
// lines in sight. A text box would hold several times the text (a 100 MB KISS
// log gives some 270 MB of dump); here the memory stays close to the text and
// appending a line costs the same at any length of the log. Lines can be
// selected with the mouse and the keyboard and copied (Ctrl+C, the context
// menu); Ctrl+A selects everything; "Clear" in the context menu empties the
// log and gives its memory back.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class QAction;

namespace zelvora {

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
    // Characters of the text, LFs included.
    std::size_t TextBytes() const { return textBytes_; }
    // Bytes allocated to hold the text and its index.
    std::size_t MemoryBytes() const;

    Position CursorPosition() const { return cursor_; }
    bool HasSelection() const { return !(anchor_ == cursor_); }
    QString SelectedText() const;
    void SelectAll();
    void CopySelection() const;
    QAction* ClearAction() const { return clearAction_; }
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
    struct Chunk {
        std::unique_ptr<char[]> bytes;
        std::uint32_t capacity = 0;
        std::uint32_t used = 0;
    };
    struct LineStart {
        std::uint32_t chunk = 0;
        std::uint32_t offset = 0;
    };

    std::string_view LineBytes(qsizetype index) const;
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
};

} // namespace zelvora
