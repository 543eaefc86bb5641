#include "row_time_texts.h"

#include "core/large_pages.h"

namespace zelvora {

void RowTimeTexts::Clear() {
    bytes_.clear();
    ends_.clear();
}

void RowTimeTexts::Reserve(std::size_t rows, std::size_t bytesPerRow) {
    // Grown with room for a quarter more, so that a few more rows do not
    // move the buffers; far too large ones (a small file after a big one)
    // give their memory back.
    const std::size_t bytes = rows * bytesPerRow;
    if (bytes_.capacity() > 4 * bytes + 4096) std::string().swap(bytes_);
    if (ends_.capacity() > 4 * rows + 4096) std::vector<std::size_t>().swap(ends_);
    // New room is filled right after: large pages spare a fault per 4 KiB.
    if (bytes_.capacity() < bytes) {
        bytes_.reserve(bytes + bytes / 4);
        AdviseLargePages(bytes_.data(), bytes_.capacity());
    }
    if (ends_.capacity() < rows) {
        ends_.reserve(rows + rows / 4);
        AdviseLargePages(ends_.data(), ends_.capacity() * sizeof(std::size_t));
    }
}

void RowTimeTexts::Append(std::string_view text) {
    bytes_.append(text);
    ends_.push_back(bytes_.size());
}

std::string_view RowTimeTexts::Text(int row) const {
    if (row < 1 || row > Count()) return {};
    const std::size_t end = ends_[static_cast<std::size_t>(row - 1)];
    const std::size_t begin = row == 1 ? 0 : ends_[static_cast<std::size_t>(row - 2)];
    return std::string_view(bytes_).substr(begin, end - begin);
}

} // namespace zelvora
