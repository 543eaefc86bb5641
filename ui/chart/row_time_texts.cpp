/*
 * Appends each text to one string and records where it ends, so a row's text is the slice from the
 * previous row's end to its own.
 */
#include "row_time_texts.h"

#include "reserve_with_room.h"

namespace zelvora {

void RowTimeTexts::Clear() {
    bytes_.clear();
    ends_.clear();
}

void RowTimeTexts::Reserve(std::size_t rows, std::size_t bytesPerRow) {
    ReserveWithRoom(bytes_, rows * bytesPerRow);
    ReserveWithRoom(ends_, rows);
}

void RowTimeTexts::Append(std::string_view text) {
    bytes_.append(text);
    ends_.push_back(bytes_.size());
}

std::string_view RowTimeTexts::Text(int row) const {
    if (row < 1 || row > Count()) return {};
    const std::size_t end = ends_[static_cast<std::size_t>(row - 1)];
    // Row 1 starts at 0, and row 3 starts where row 2 ended, at ends_[1].
    const std::size_t begin = row == 1 ? 0 : ends_[static_cast<std::size_t>(row - 2)];
    return std::string_view(bytes_).substr(begin, end - begin);
}

} // namespace zelvora
