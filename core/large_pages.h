// Advice that a large buffer not yet touched be backed by large (2 MiB)
// pages. Where each first touch of a 4 KiB page is dear (virtual machines),
// filling a buffer of tens of MB costs more in faults than in the filling;
// with large pages it costs a fault per 2 MiB.
#pragma once

#include <cstddef>

namespace zelvora {

// Advises the whole 2 MiB pages inside [begin, begin + bytes). Only advice:
// where the system refuses it, or the range holds no whole large page,
// nothing changes and small pages serve as before.
void AdviseLargePages(const void* begin, std::size_t bytes);

} // namespace zelvora
