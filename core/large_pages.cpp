/*
 * Rounds a range inward to whole 2 MiB boundaries and passes that to madvise where MADV_HUGEPAGE
 * exists; elsewhere nothing happens.
 */
#include "core/large_pages.h"

#include <cstdint>

#include <sys/mman.h>

namespace zelvora {

void AdviseLargePages(const void* begin, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    // The start rounds up and the end down, so a range smaller than one large page advises
    // nothing.
    const std::uintptr_t last = (start + bytes) & ~(kLargePage - 1);
    if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

} // namespace zelvora
