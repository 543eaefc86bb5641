#include "export/file_writer.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zelvora {
namespace {

constexpr int kMaxLinkHops = 40;     // as the kernel's own limit (ELOOP)
constexpr std::size_t kMaxTempStem = 200; // keeps ".<name>.XXXXXX" under NAME_MAX

long PlainWrite(int fd, const void* data, unsigned long size) {
    return static_cast<long>(::write(fd, data, size));
}

WriteResult Failure(const std::string& path, int error) {
    const std::string reason = std::strerror(error);
    return {false, "cannot write " + path + ": " + reason, reason};
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows a chain of symbolic links to the path they finally name, which
// may not exist yet (a dangling link: its target is created). Returns false
// with errno set on a loop or an unreadable link.
bool FollowLinks(const std::string& path, std::string& target) {
    target = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(target.c_str(), buffer, sizeof buffer);
        if (length < 0) return false;
        if (static_cast<std::size_t>(length) >= sizeof buffer) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::string next(buffer, static_cast<std::size_t>(length));
        if (next.empty() || next[0] != '/') next = FolderOf(target) + "/" + next;
        target = next;
    }
    errno = ELOOP;
    return false;
}

// Writes every byte, going on after short writes and EINTR. Returns 0 or
// the errno of the failure.
int WriteAll(int fd, std::string_view bytes, WriteFn writeFn) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        errno = 0;
        const long written = writeFn(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno != 0 ? errno : EIO;
        }
        if (written == 0) return ENOSPC; // no progress: the device takes no more
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return 0;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A device, a pipe or a socket cannot be replaced: it is written directly.
WriteResult WriteDirectly(const std::string& path, const std::string& target, std::string_view bytes,
                          WriteFn writeFn) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return Failure(path, errno);
    const int error = WriteAll(fd, bytes, writeFn);
    const int closeError = ::close(fd) != 0 ? errno : 0;
    if (error != 0) return Failure(path, error);
    if (closeError != 0) return Failure(path, closeError);
    return {true, {}, {}};
}

// A regular file or a new name: a temporary file beside the target, renamed
// over it once every byte is on disk, so a failure leaves the old file whole.
WriteResult WriteReplacing(const std::string& path, const std::string& target, std::string_view bytes,
                           mode_t mode, WriteFn writeFn) {
    std::string name = NameOf(target);
    if (name.size() > kMaxTempStem) name.resize(kMaxTempStem);
    std::string temp = FolderOf(target) + "/." + name + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return Failure(path, errno);

    int error = WriteAll(fd, bytes, writeFn);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return Failure(path, error);
    }
    return {true, {}, {}};
}

} // namespace

WriteResult WriteFileReplacing(const std::string& path, std::string_view bytes, WriteFn writeFn) {
    if (path.empty()) return {false, "cannot write: no file name", "no file name"};
    if (writeFn == nullptr) writeFn = PlainWrite;

    std::string target;
    if (!FollowLinks(path, target)) return Failure(path, errno);

    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) {
        if (errno != ENOENT) return Failure(path, errno);
        return WriteReplacing(path, target, bytes, NewFileMode(), writeFn);
    }
    if (S_ISDIR(info.st_mode)) return Failure(path, EISDIR);
    if (!S_ISREG(info.st_mode)) return WriteDirectly(path, target, bytes, writeFn);
    // Renaming over a file needs only the folder's permission; a file the
    // user may not write stays as it is, as with an ordinary overwrite.
    if (::access(target.c_str(), W_OK) != 0) return Failure(path, errno);
    return WriteReplacing(path, target, bytes, info.st_mode & 07777, writeFn);
}

} // namespace zelvora
