// The growth rule of the chart's buffers, which are filled again with each
// drawing.
#pragma once

#include <cstddef>

#include "core/kernels.h"

namespace zelvora {

// Makes room for `size` elements. A buffer keeps its memory between drawings,
// grown with room for a quarter more so that a few more records do not move
// it; one far larger than the drawing needs (a small file after a big one)
// gives its memory back. New room is filled right after, so it asks for large
// pages: they spare a fault per 4 KiB.
template <class Buffer>
void ReserveWithRoom(Buffer& buffer, std::size_t size) {
    const auto capacity = static_cast<std::size_t>(buffer.capacity());
    if (capacity > 4 * size + 4096) buffer = Buffer();
    if (static_cast<std::size_t>(buffer.capacity()) >= size) return;
    buffer.reserve(size + size / 4);
    kernels::AdviseLargePages(buffer.data(), static_cast<std::size_t>(buffer.capacity()) * sizeof(*buffer.data()));
}

} // namespace zelvora
