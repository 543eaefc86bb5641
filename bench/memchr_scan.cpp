// The yardstick of the command-line bench: maps a file and stops at every
// frame end (FEND) or line end (LF) with memchr, as the fastest possible pass
// over the same bytes that does nothing with them. Prints the count.
//   zelvora-memchr-scan kiss|satnogs FILE
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/kiss_framing.h"

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "kiss") != 0 && std::strcmp(argv[1], "satnogs") != 0)) {
        std::fprintf(stderr, "usage: zelvora-memchr-scan kiss|satnogs FILE\n");
        return 2;
    }
    const int byte = std::strcmp(argv[1], "kiss") == 0 ? zelvora::kFend : '\n';
    const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    std::size_t count = 0;
    if (size > 0) {
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map == MAP_FAILED) {
            std::perror(argv[2]);
            return 1;
        }
        const char* p = static_cast<const char*>(map);
        const char* const end = p + size;
        while (p < end) {
            const void* hit = std::memchr(p, byte, static_cast<std::size_t>(end - p));
            if (hit == nullptr) break;
            ++count;
            p = static_cast<const char*>(hit) + 1;
        }
        ::munmap(map, size);
    }
    ::close(fd);
    std::printf("%zu\n", count);
    return 0;
}
