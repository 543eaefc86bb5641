// The reception time texts of a drawing's rows, held in one buffer: a
// million rows cost two allocations rather than a million strings, and the
// chart's labels and tool tips are cut from them when they are shown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

class RowTimeTexts {
public:
    void Clear();
    // Room for `rows` texts of about `bytesPerRow` bytes each; the room
    // stays when the texts are cleared.
    void Reserve(std::size_t rows, std::size_t bytesPerRow);
    void Append(std::string_view text);
    int Count() const { return static_cast<int>(ends_.size()); }
    // The text of row `row` (from 1); empty outside 1..Count().
    std::string_view Text(int row) const;

private:
    std::string bytes_;
    std::vector<std::size_t> ends_; // end of row r's text at [r - 1]
};

} // namespace zelvora
