/*
 * Keeps the hex-dump log as Latin-1 text in page-mapped chunks with an index of line starts, and
 * draws only the lines and columns in sight on a scroll area that has its own cursor and
 * selection. Append splits incoming text at each LF, drops a CR before the LF, and keeps every
 * line within one chunk; when room runs out it moves a still-open line into a new chunk. Chunks
 * are shared pointers, so PartBetween can hand out a byte range that later appends or a Clear
 * leave unchanged: settled bytes are shared and the open line's bytes are copied. Scroll ranges
 * are updated once per event-loop turn by a queued Refresh, while keys, mouse and the context menu
 * move the cursor and selection.
 */
#include "hex_dump_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstring>
#include <new>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace zelvora {
namespace {

// A new chunk takes a sixteenth of the text so far, within these bounds: the
// unused end of the last chunk stays small beside the text, and a large log
// lives in a few hundred chunks.
constexpr std::size_t kSmallestChunk = std::size_t{16} << 10;
// For example, after 1 MB of text a new chunk takes 64 KB, and from 64 MB of text onwards every
// new chunk is capped at 4 MB.
constexpr std::size_t kLargestChunk = std::size_t{4} << 20;
constexpr int kMargin = 4; // pixels left of the text

// `bytes` rounded up to whole pages, mapped from the system and unmapped
// when the last owner lets go: the log's own Clear, or a copy or a save
// still reading it on another thread.
std::shared_ptr<char[]> MapChunk(std::size_t bytes) {
    // The mapping is anonymous and private, so munmap returns its pages to the system rather than
    // to the heap. A failed mapping throws bad_alloc, as new would, and the deleter captures the
    // size because munmap needs it.
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    return {static_cast<char*>(memory), [bytes](char* mapped) { ::munmap(mapped, bytes); }};
}

// For example, with 4096-byte pages, 16385 bytes round up to 20480.
std::size_t WholePages(std::size_t bytes) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

} // namespace

// Calls take on each shared piece in order, then on the copied open-line tail if there is one. A
// false from take stops the walk at once and makes the result false, so callers can tell a
// finished walk from a stopped one.
bool HexDumpPart::ForEachPiece(const std::function<bool(std::string_view)>& take) const {
    for (const Piece& piece : pieces_)
        if (!take(piece.bytes)) return false;
    return openLine_.empty() || take(openLine_);
}

// The copy, select-all and clear actions are wired here. The save action is only created; its
// triggered signal is left for its owner to connect, which HexDumpCommands does.
HexDumpView::HexDumpView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    copyAction_ = new QAction("&Copy", this);
    copyAction_->setShortcut(QKeySequence::Copy);
    connect(copyAction_, &QAction::triggered, this, &HexDumpView::CopySelection);
    selectAllAction_ = new QAction("Select &All", this);
    selectAllAction_->setShortcut(QKeySequence::SelectAll);
    connect(selectAllAction_, &QAction::triggered, this, &HexDumpView::SelectAll);
    clearAction_ = new QAction("C&lear", this);
    clearAction_->setObjectName("ClearHexDump");
    clearAction_->setToolTip("Empty the hex-dump log and give its memory back");
    connect(clearAction_, &QAction::triggered, this, &HexDumpView::Clear);
    saveAction_ = new QAction("&Save Hexdump...", this);
    saveAction_->setObjectName("SaveHexDumpFromLog");
    saveAction_->setToolTip("Write the whole hex-dump log to a file");
    MeasureFont();
    UpdateScrollBars();
}

HexDumpView::~HexDumpView() = default;

void HexDumpView::AddLineStart(LineStart start) {
    // Growth by a quarter: the index's unused room stays small beside the text.
    if (lines_.size() == lines_.capacity()) lines_.reserve(lines_.capacity() + lines_.capacity() / 4 + 1024);
    lines_.push_back(start);
}

// Returns at once when the last chunk still has room for the requested bytes. Otherwise it maps a
// new chunk sized by the larger of the wanted share of the text and the request plus any open
// line, rounded to whole pages.
void HexDumpView::MakeRoom(std::size_t bytes) {
    if (!chunks_.empty()) {
        const Chunk& last = chunks_.back();
        if (last.capacity - last.used >= bytes) return;
    }
    // An open line moves along, so that every line lies in one chunk.
    std::size_t openLength = 0;
    if (lastLineOpen_) openLength = LineBytes(LineCount() - 1).size();
    const std::size_t wanted = std::clamp(textBytes_ / 16, kSmallestChunk, kLargestChunk);
    Chunk chunk;
    chunk.capacity = static_cast<std::uint32_t>(WholePages(std::max(wanted, bytes + openLength)));
    chunk.bytes = MapChunk(chunk.capacity);
    if (openLength != 0) {
        Chunk& from = chunks_.back();
        std::memcpy(chunk.bytes.get(), from.bytes.get() + lines_.back().offset, openLength);
        // The bytes left behind stay as they are: a part of the text taken
        // earlier may still read them.
        from.used = lines_.back().offset;
        chunk.used = static_cast<std::uint32_t>(openLength);
    }
    // A chunk's start is the offset of its first byte in the whole text, which equals the sum of
    // used bytes in the chunks before it. The old chunk's used was already cut back, so the moved
    // open line is counted only once.
    if (!chunks_.empty()) chunk.start = chunks_.back().start + chunks_.back().used;
    // The open line's index entry now points at offset 0 of the new chunk, whose index is the
    // vector's size before the push.
    if (lastLineOpen_) lines_.back() = {static_cast<std::uint32_t>(chunks_.size()), 0};
    chunks_.push_back(std::move(chunk));
}

// Text may arrive split anywhere. lastLineOpen_ records that the last line has no LF yet, so the
// next call continues that line instead of starting a new one.
void HexDumpView::Append(std::string_view text) {
    if (text.empty()) return;
    // The scroll bars follow once per turn of the event loop, however many
    // appends came in it; the view stays at the end when it was there.
    if (!refreshPending_) {
        QScrollBar* bar = verticalScrollBar();
        // The bottom position is sampled before any of this turn's lines arrive. A user scrolled
        // up stays where they are, while a view at the bottom keeps following.
        followEnd_ = bar->value() == bar->maximum();
        refreshPending_ = true;
        QMetaObject::invokeMethod(this, &HexDumpView::Refresh, Qt::QueuedConnection);
    }
    while (!text.empty()) {
        const std::size_t lineFeed = text.find('\n');
        const bool ends = lineFeed != std::string_view::npos;
        const std::string_view piece = text.substr(0, ends ? lineFeed : text.size());
        text.remove_prefix(ends ? lineFeed + 1 : text.size());

        // One extra byte is requested when the piece ends in LF, so the LF written below always
        // fits. MakeRoom may move the open line, which is why the chunk reference is taken after
        // it.
        MakeRoom(piece.size() + (ends ? 1 : 0));
        Chunk& chunk = chunks_.back();
        if (!lastLineOpen_) AddLineStart({static_cast<std::uint32_t>(chunks_.size() - 1), chunk.used});
        std::memcpy(chunk.bytes.get() + chunk.used, piece.data(), piece.size());
        chunk.used += static_cast<std::uint32_t>(piece.size());
        textBytes_ += piece.size();
        if (ends) {
            // A CR before the line end is not kept, also when an earlier piece ended with it.
            if (chunk.used > lines_.back().offset && chunk.bytes[chunk.used - 1] == '\r') {
                // The offset check keeps this from touching the previous line's LF. For example,
                // "ab\r" in one call and then "\n" in the next: the second call's empty piece
                // finds the CR as the open line's last byte and the line is stored as "ab\n".
                --chunk.used;
                --textBytes_;
            }
            chunk.bytes[chunk.used++] = '\n';
            ++textBytes_;
        }
        lastLineOpen_ = !ends;
        // longestLine_ only grows until the next Clear, and it sets the horizontal scroll range.
        longestLine_ = std::max(longestLine_, static_cast<qsizetype>(LineBytes(LineCount() - 1).size()));
    }
}

void HexDumpView::Refresh() {
    // Returns when nothing is pending, which happens after a Clear or an earlier call. paintEvent
    // and MoveCursor also call this, so the ranges are current before drawing or moving.
    if (!refreshPending_) return;
    refreshPending_ = false;
    UpdateScrollBars();
    if (followEnd_) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

void HexDumpView::Clear() {
    // Swapping with empty vectors releases their capacity, which clear would keep. The chunks'
    // pointers drop here, but a part taken earlier keeps its chunks mapped until it is done with
    // them.
    std::vector<Chunk>().swap(chunks_);
    std::vector<LineStart>().swap(lines_);
    // The chunks went back as they were unmapped; the index came from the
    // heap, which keeps freed blocks for itself unless asked.
    ::malloc_trim(0);
    lastLineOpen_ = false;
    textBytes_ = 0;
    longestLine_ = 0;
    anchor_ = cursor_ = Position{};
    // A Refresh already queued will then find nothing pending; the update below takes its place.
    refreshPending_ = false;
    UpdateScrollBars();
    viewport()->update();
}

std::string_view HexDumpView::LineBytes(qsizetype index) const {
    const LineStart start = lines_[static_cast<std::size_t>(index)];
    const Chunk& chunk = chunks_[start.chunk];
    std::uint32_t end = chunk.used;
    if (index + 1 < LineCount()) {
        const LineStart next = lines_[static_cast<std::size_t>(index + 1)];
        if (next.chunk == start.chunk) end = next.offset;
    }
    const bool ended = index + 1 < LineCount() || !lastLineOpen_;
    return {chunk.bytes.get() + start.offset, end - start.offset - (ended ? 1u : 0u)};
}

// Converts a line and column to an offset in the whole text, clamping the column to the line's
// length. A line past the last one gives the end of the text, which is how a selection takes the
// final LF.
std::size_t HexDumpView::TextOffset(Position position) const {
    if (position.line >= LineCount()) return textBytes_;
    const LineStart start = lines_[static_cast<std::size_t>(position.line)];
    const qsizetype length = static_cast<qsizetype>(LineBytes(position.line).size());
    return chunks_[start.chunk].start + start.offset + static_cast<std::size_t>(std::clamp<qsizetype>(position.column, 0, length));
}

HexDumpPart HexDumpView::PartBetween(std::size_t begin, std::size_t end) const {
    HexDumpPart part;
    // end is clamped to the text size, and an empty or reversed range gives an empty part.
    end = std::min(end, textBytes_);
    if (begin >= end) return part;
    part.size_ = end - begin;
    // An open last line may still lose its CR when its end comes: that part
    // is copied, the rest is shared as it will never change.
    const std::size_t settled = lastLineOpen_ ? TextOffset({LineCount() - 1, 0}) : textBytes_;
    // upper_bound finds the first chunk starting after begin, so the chunk before it is the one
    // holding begin. Where a moved open line left several chunks with the same start, this picks
    // the last of them.
    const auto first = std::upper_bound(chunks_.begin(), chunks_.end(), begin,
                                        [](std::size_t offset, const Chunk& chunk) { return offset < chunk.start; });
    // The loop stops at the first chunk that starts at or past the smaller of end and the settled
    // offset. A chunk emptied by a moved open line gives from not below to and adds no piece.
    for (auto chunk = first - 1; chunk != chunks_.end() && chunk->start < std::min(end, settled); ++chunk) {
        const std::size_t from = std::max(begin, chunk->start);
        const std::size_t to = std::min({end, settled, chunk->start + chunk->used});
        if (from < to)
            part.pieces_.push_back({chunk->bytes, {chunk->bytes.get() + (from - chunk->start), to - from}});
    }
    if (end > settled) {
        const Chunk& last = chunks_.back();
        const std::size_t from = std::max(begin, settled);
        // Offsets measured from last.start are valid because MakeRoom keeps the open line wholly
        // within the last chunk.
        part.openLine_.assign(last.bytes.get() + (from - last.start), end - from);
    }
    return part;
}

QString HexDumpView::Line(qsizetype index) const {
    // An out-of-range index gives an empty string. Each byte maps to one Latin-1 character, so
    // columns equal byte offsets.
    if (index < 0 || index >= LineCount()) return {};
    const std::string_view bytes = LineBytes(index);
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString HexDumpView::Text() const {
    QString text;
    text.reserve(static_cast<qsizetype>(textBytes_));
    // Only the used bytes are taken, so the bytes left behind by a moved open line are not
    // repeated.
    for (const Chunk& chunk : chunks_) text += QLatin1StringView(chunk.bytes.get(), static_cast<qsizetype>(chunk.used));
    return text;
}

std::size_t HexDumpView::MemoryBytes() const {
    // Counts reserved memory rather than used: the capacity of both vectors plus each chunk's full
    // mapped size.
    std::size_t bytes = chunks_.capacity() * sizeof(Chunk) + lines_.capacity() * sizeof(LineStart);
    for (const Chunk& chunk : chunks_) bytes += chunk.capacity;
    return bytes;
}

std::pair<HexDumpView::Position, HexDumpView::Position> HexDumpView::SelectionEnds() const {
    // Orders the two positions by line and then by column, so the earlier one comes first.
    const bool cursorFirst = cursor_.line != anchor_.line ? cursor_.line < anchor_.line : cursor_.column < anchor_.column;
    return cursorFirst ? std::pair{cursor_, anchor_} : std::pair{anchor_, cursor_};
}

// A selection that goes on below a line takes its LF.
HexDumpPart HexDumpView::SelectedPart() const {
    if (!HasSelection()) return {};
    const auto [from, to] = SelectionEnds();
    return PartBetween(TextOffset(from), TextOffset(to));
}

std::size_t HexDumpView::SelectedBytes() const {
    if (!HasSelection()) return 0;
    const auto [from, to] = SelectionEnds();
    // The count comes from two offsets without building any text, so Copy can decide cheaply how
    // to copy.
    return TextOffset(to) - TextOffset(from);
}

QString HexDumpView::SelectedText() const {
    const HexDumpPart part = SelectedPart();
    QString text;
    text.reserve(static_cast<qsizetype>(part.Size()));
    part.ForEachPiece([&text](std::string_view piece) {
        text += QLatin1StringView(piece.data(), static_cast<qsizetype>(piece.size()));
        return true;
    });
    return text;
}

void HexDumpView::SelectAll() {
    if (lines_.empty()) return;
    anchor_ = {0, 0};
    // Past the last line's end when it has ended: the final LF comes along.
    cursor_ = lastLineOpen_ ? Position{LineCount() - 1, Line(LineCount() - 1).size()} : Position{LineCount(), 0};
    viewport()->update();
}

void HexDumpView::CopySelection() {
    // When a handler is installed (HexDumpCommands installs one) the copy goes through it;
    // otherwise the text goes straight to the clipboard.
    if (!HasSelection()) return;
    if (copyHandler_) copyHandler_();
    else QGuiApplication::clipboard()->setText(SelectedText());
}

int HexDumpView::LineHeight() const { return lineHeight_; }

int HexDumpView::CharWidth() const { return charWidth_; }

// The width of '0' is used for every character, since the column math treats all characters as
// equally wide. Both values are kept at least 1 because the view divides by them.
void HexDumpView::MeasureFont() {
    const QFontMetrics metrics = fontMetrics();
    lineHeight_ = std::max(1, metrics.lineSpacing());
    charWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
    ascent_ = metrics.ascent();
}

void HexDumpView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        MeasureFont();
        UpdateScrollBars();
    }
    QAbstractScrollArea::changeEvent(event);
}

// At least 1, so page steps and the paint range still work in a viewport shorter than one line.
int HexDumpView::VisibleLines() const { return std::max(1, viewport()->height() / LineHeight()); }

void HexDumpView::UpdateScrollBars() {
    // Called for every append: the scroll bars are only touched when their range changes.
    const int visible = VisibleLines();
    if (visible == shownVisible_ && LineCount() == shownLines_ && longestLine_ == shownLongest_ &&
        viewport()->width() == shownWidth_)
        return;
    shownVisible_ = visible;
    shownLines_ = LineCount();
    shownLongest_ = longestLine_;
    shownWidth_ = viewport()->width();
    const qsizetype lines = LineCount();
    // For example, 1000 lines with 40 in sight give a vertical range of 0 to 960, where the value
    // is the first line shown.
    verticalScrollBar()->setRange(0, static_cast<int>(std::max<qsizetype>(0, lines - visible)));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    // Both margins are included, plus one extra column so the cursor fits after the end of the
    // longest line.
    const qsizetype width = 2 * kMargin + (longestLine_ + 1) * CharWidth();
    horizontalScrollBar()->setRange(0, static_cast<int>(std::max<qsizetype>(0, width - viewport()->width())));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(CharWidth());
}

void HexDumpView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// Painting reads the scroll values directly, so a scroll only needs a repaint rather than the base
// class's pixel shift.
void HexDumpView::scrollContentsBy(int, int) { viewport()->update(); }

void HexDumpView::paintEvent(QPaintEvent*) {
    // Runs first so the scroll ranges read below already include lines appended since the last
    // turn.
    Refresh();
    QPainter painter(viewport());
    painter.setFont(font());
    const QPalette& colours = palette();
    const int lineHeight = LineHeight();
    const int charWidth = CharWidth();
    const int ascent = ascent_;
    const int scrolledX = horizontalScrollBar()->value();
    const qsizetype first = verticalScrollBar()->value();
    // The +1 also draws a partly visible line at the bottom.
    const qsizetype last = std::min(LineCount(), first + VisibleLines() + 1);
    // Only the columns in sight are drawn, however long the line.
    const qsizetype firstColumn = std::max(0, scrolledX - kMargin) / charWidth;
    // The +2 covers a partly visible column at each edge.
    const qsizetype columns = viewport()->width() / charWidth + 2;
    const auto before = [](Position a, Position b) { return a.line != b.line ? a.line < b.line : a.column < b.column; };
    const Position from = before(cursor_, anchor_) ? cursor_ : anchor_;
    const Position to = before(cursor_, anchor_) ? anchor_ : cursor_;

    for (qsizetype i = first; i < last; ++i) {
        const int top = static_cast<int>(i - first) * lineHeight;
        const std::string_view bytes = LineBytes(i);
        const qsizetype length = static_cast<qsizetype>(bytes.size());
        const qsizetype shownFrom = std::min(firstColumn, length);
        const qsizetype shownCount = std::min(columns, length - shownFrom);
        const int x0 = kMargin - scrolledX + static_cast<int>(shownFrom) * charWidth;
        const QString shown = QString::fromLatin1(bytes.data() + shownFrom, shownCount);
        painter.setPen(colours.color(QPalette::Text));
        painter.drawText(x0, top + ascent, shown);
        if (HasSelection() && i >= from.line && i <= to.line) {
            const qsizetype selBegin = i == from.line ? from.column : 0;
            // A selection that goes on below takes the line end: one column more.
            const qsizetype selEnd = i == to.line ? std::min(to.column, length) : length + 1;
            if (selEnd > selBegin) {
                const QRect area(kMargin - scrolledX + static_cast<int>(selBegin) * charWidth, top,
                                 static_cast<int>(selEnd - selBegin) * charWidth, lineHeight);
                // Selected text is drawn a second time in the highlight colour, clipped to the
                // selected columns, so one string serves both parts of the line.
                painter.fillRect(area, colours.color(QPalette::Highlight));
                painter.save();
                painter.setClipRect(area);
                painter.setPen(colours.color(QPalette::HighlightedText));
                painter.drawText(x0, top + ascent, shown);
                painter.restore();
            }
        }
    }
    // The cursor is a one-pixel bar, drawn only while the view has focus and its line is in sight.
    if (hasFocus() && cursor_.line >= first && cursor_.line < last) {
        const int x = kMargin - scrolledX + static_cast<int>(cursor_.column) * charWidth;
        const int top = static_cast<int>(cursor_.line - first) * lineHeight;
        painter.fillRect(QRect(x, top, 1, lineHeight), colours.color(QPalette::Text));
    }
}

HexDumpView::Position HexDumpView::Clamped(Position position) const {
    if (lines_.empty()) return {};
    position.line = std::clamp<qsizetype>(position.line, 0, LineCount() - 1);
    position.column =
        std::clamp<qsizetype>(position.column, 0, static_cast<qsizetype>(LineBytes(position.line).size()));
    return position;
}

HexDumpView::Position HexDumpView::PositionAt(QPoint point) const {
    const qsizetype line = verticalScrollBar()->value() + std::max(0, point.y()) / LineHeight();
    const int x = point.x() + horizontalScrollBar()->value() - kMargin;
    // Half a character width is added before dividing, so a click on a character's right half puts
    // the cursor after it. For example, with 8-pixel characters, x = 13 gives (13 + 4) / 8 = 2.
    const qsizetype column = std::max(0, x + CharWidth() / 2) / CharWidth();
    return Clamped({line, column});
}

void HexDumpView::MoveCursor(Position to, bool extend) {
    Refresh();
    cursor_ = Clamped(to);
    // Without extend the anchor follows the cursor and the selection collapses; with Shift or a
    // drag the anchor stays put.
    if (!extend) anchor_ = cursor_;
    EnsureCursorVisible();
    viewport()->update();
}

// Scrolls only as far as needed to bring the cursor's line and column into view.
void HexDumpView::EnsureCursorVisible() {
    QScrollBar* bar = verticalScrollBar();
    if (cursor_.line < bar->value()) bar->setValue(static_cast<int>(cursor_.line));
    else if (cursor_.line >= bar->value() + VisibleLines()) bar->setValue(static_cast<int>(cursor_.line - VisibleLines() + 1));
    QScrollBar* across = horizontalScrollBar();
    const int x = kMargin + static_cast<int>(cursor_.column) * CharWidth();
    if (x < across->value()) across->setValue(x - kMargin);
    else if (x >= across->value() + viewport()->width()) across->setValue(x - viewport()->width() + CharWidth());
}

void HexDumpView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    MoveCursor(PositionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void HexDumpView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return QAbstractScrollArea::mouseMoveEvent(event);
    MoveCursor(PositionAt(event->position().toPoint()), true);
}

void HexDumpView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(event);
    // A double click takes the whole line.
    const Position at = PositionAt(event->position().toPoint());
    anchor_ = {at.line, 0};
    MoveCursor({at.line, static_cast<qsizetype>(LineBytes(at.line).size())}, true);
}

bool HexDumpView::IsNavigationKey(const QKeyEvent* key) const {
    // These are the keys the log claims for itself: copy, select-all, and the arrow, page, Home
    // and End keys.
    if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) return true;
    switch (key->key()) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left: case Qt::Key_Right:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

bool HexDumpView::event(QEvent* event) {
    // The window's shortcuts (the record keys among them) leave the log's keys to it.
    if (event->type() == QEvent::ShortcutOverride && IsNavigationKey(static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes Qt deliver the key here as a key press instead of
        // triggering a window shortcut such as Page Up for the previous record.
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void HexDumpView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) return CopySelection();
    if (event->matches(QKeySequence::SelectAll)) return SelectAll();
    if (lines_.empty()) return QAbstractScrollArea::keyPressEvent(event);
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    Position to = cursor_;
    switch (event->key()) {
    case Qt::Key_Up: --to.line; break;
    case Qt::Key_Down: ++to.line; break;
    case Qt::Key_Left: to.column = std::max<qsizetype>(0, to.column - 1); break;
    case Qt::Key_Right: ++to.column; break;
    case Qt::Key_PageUp: to.line -= VisibleLines(); break;
    case Qt::Key_PageDown: to.line += VisibleLines(); break;
    case Qt::Key_Home: to = control ? Position{0, 0} : Position{to.line, 0}; break;
    case Qt::Key_End:
        to.line = control ? LineCount() - 1 : to.line;
        to.column = static_cast<qsizetype>(LineBytes(std::clamp<qsizetype>(to.line, 0, LineCount() - 1)).size());
        break;
    default: return QAbstractScrollArea::keyPressEvent(event);
    }
    MoveCursor(to, extend);
}

void HexDumpView::contextMenuEvent(QContextMenuEvent* event) {
    // Each action's enabled state is set from the current state every time the menu opens; exec
    // blocks until the menu closes.
    copyAction_->setEnabled(HasSelection());
    selectAllAction_->setEnabled(!lines_.empty());
    clearAction_->setEnabled(!lines_.empty());
    saveAction_->setEnabled(!lines_.empty());
    QMenu menu(this);
    menu.addAction(copyAction_);
    menu.addAction(selectAllAction_);
    menu.addSeparator();
    menu.addAction(saveAction_);
    menu.addAction(clearAction_);
    menu.exec(event->globalPos());
}

} // namespace zelvora
