#include "export/file_writer.h"

#include "export/temporary_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zelvora {
namespace {

constexpr int kMaxLinkHops = 40;     // as the kernel's own limit (ELOOP)
constexpr std::size_t kMaxTempStem = 200; // keeps ".<name>.zelvora-<pid>-XXXXXX" under NAME_MAX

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

} // namespace

long PlainWrite(int fd, const void* data, unsigned long size) { return static_cast<long>(::write(fd, data, size)); }

WriteResult WriteFailure(const std::string& path, int error) {
    const std::string reason = std::strerror(error);
    return {false, "cannot write " + path + ": " + reason, reason};
}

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

namespace {

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

StreamedFile::StreamedFile(WriteFn writeFn) : writeFn_(writeFn != nullptr ? writeFn : PlainWrite) {}

StreamedFile::~StreamedFile() { Abandon(); }

void StreamedFile::Fail(int error) {
    if (error_ == 0) error_ = error;
}

bool StreamedFile::Open(const std::string& path) {
    Abandon();
    path_ = path;
    error_ = 0;
    written_ = 0;
    flushStarted_ = 0;
    openError_.clear();
    if (path.empty()) {
        openError_ = "cannot write: no file name";
        return false;
    }
    if (!FollowLinks(path, target_)) {
        Fail(errno);
        return false;
    }
    struct stat info {};
    if (::stat(target_.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            Fail(errno);
            return false;
        }
        mode_ = NewFileMode();
    } else if (S_ISDIR(info.st_mode)) {
        Fail(EISDIR);
        return false;
    } else if (!S_ISREG(info.st_mode)) {
        // A device, a pipe or a socket cannot be replaced: it is written directly.
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) {
            Fail(errno);
            return false;
        }
        direct_ = true;
        return true;
    } else {
        // Renaming over a file needs only the folder's permission; a file the
        // user may not write stays as it is, as with an ordinary overwrite.
        if (::access(target_.c_str(), W_OK) != 0) {
            Fail(errno);
            return false;
        }
        mode_ = info.st_mode & 07777;
    }
    // A regular file or a new name: a temporary file beside the target,
    // renamed over it once every byte is on disk, so a failure leaves the old
    // file whole.
    std::string name = NameOf(target_);
    if (name.size() > kMaxTempStem) name.resize(kMaxTempStem);
    // Leftovers of runs that ended without cleaning up (a kill, a power
    // failure) go before this one adds its own.
    RemoveStaleTemporaries(FolderOf(target_), name);
    temp_ = TemporaryTemplate(FolderOf(target_), name);
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0) {
        temp_.clear();
        Fail(errno);
        return false;
    }
    tempSlot_ = RememberTemporary(temp_);
    return true;
}

void StreamedFile::Append(std::string_view bytes) {
    if (fd_ < 0 || error_ != 0) return;
    if (pending_.empty() && bytes.size() >= kDirectBytes && bytes.size() <= kBlockBytes) {
        WriteBlock(bytes);
        return;
    }
    if (pending_.size() + bytes.size() < kBlockBytes) {
        pending_.append(bytes);
        return;
    }
    Flush();
    // Large pieces go out as they are, in blocks.
    while (error_ == 0 && bytes.size() >= kBlockBytes) {
        WriteBlock(bytes.substr(0, kBlockBytes));
        bytes.remove_prefix(kBlockBytes);
    }
    if (error_ == 0) pending_.append(bytes);
}

void StreamedFile::Flush() {
    if (!pending_.empty() && error_ == 0) WriteBlock(pending_);
    pending_.clear();
}

void StreamedFile::WriteBlock(std::string_view block) {
    Fail(WriteAll(fd_, block, writeFn_));
    if (error_ != 0 || direct_) return;
    written_ += block.size();
#if defined(__linux__)
    // The temporary file is flushed to disk before the rename; asking the
    // kernel to start writing every few megabytes now lets that flush
    // overlap the work instead of waiting for hundreds of megabytes at the
    // end. Fewer, larger requests cost less to hand to the disk than one per
    // block (on a virtual machine each one exits to the host). Only a hint:
    // the fsync in Commit still reports every error.
    if (written_ - flushStarted_ >= kFlushStartBytes) {
        ::sync_file_range(fd_, static_cast<off_t>(flushStarted_), static_cast<off_t>(written_ - flushStarted_),
                          SYNC_FILE_RANGE_WRITE);
        flushStarted_ = written_;
    }
#endif
}

WriteResult StreamedFile::Commit() {
    if (!openError_.empty()) return {false, openError_, "no file name"};
    if (fd_ < 0 && error_ == 0) return WriteFailure(path_, EBADF);
    Flush();
    if (!direct_) {
        if (error_ == 0 && ::fsync(fd_) != 0) Fail(errno);
        if (error_ == 0 && ::fchmod(fd_, mode_) != 0) Fail(errno);
    }
    if (fd_ >= 0 && ::close(fd_) != 0) Fail(errno);
    fd_ = -1;
    if (!direct_ && error_ == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) Fail(errno);
    if (!temp_.empty() && error_ != 0) ::unlink(temp_.c_str());
    ForgetTemporary(tempSlot_);
    tempSlot_ = -1;
    temp_.clear();
    direct_ = false;
    if (error_ != 0) return WriteFailure(path_, error_);
    return {true, {}, {}};
}

void StreamedFile::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    ForgetTemporary(tempSlot_);
    tempSlot_ = -1;
    temp_.clear();
    pending_.clear();
    pending_.shrink_to_fit();
    direct_ = false;
}

bool IsReplacedOnWrite(const std::string& path) {
    std::string target;
    if (path.empty() || !FollowLinks(path, target)) return false;
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) return errno == ENOENT;
    return S_ISREG(info.st_mode);
}

WriteResult WriteFileReplacing(const std::string& path, std::string_view bytes, WriteFn writeFn) {
    StreamedFile file(writeFn);
    file.Open(path);
    file.Append(bytes);
    return file.Commit();
}

} // namespace zelvora
