#include "live/kiss_log_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/kiss_unescape.h"

namespace zelvora {
namespace {

constexpr std::uint8_t kTimeStampCommand = 9;

long PlainWrite(int fd, const void* data, unsigned long size) {
    return static_cast<long>(::write(fd, data, size));
}

WriteResult Failure(const std::string& path, int error) {
    const std::string reason = std::strerror(error);
    return {false, "cannot write " + path + ": " + reason, reason};
}

} // namespace

KissLogWriter::~KissLogWriter() { Close(); }

WriteResult KissLogWriter::Open(const std::string& path, WriteFn writeFn) {
    Close();
    path_ = path;
    writeFn_ = writeFn != nullptr ? writeFn : PlainWrite;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    status_ = fd_ >= 0 ? WriteResult{true, {}, {}} : Failure(path, errno);
    return status_;
}

void KissLogWriter::WriteFrames(std::span<const std::span<const std::uint8_t>> frames) {
    if (fd_ < 0 || !status_.ok) return;
    buffer_.clear();
    for (const std::span<const std::uint8_t> frame : frames) {
        buffer_ += static_cast<char>(kFend);
        buffer_.append(reinterpret_cast<const char*>(frame.data()), frame.size());
        buffer_ += static_cast<char>(kFend);
    }
    if (const int error = WriteAll(fd_, buffer_, writeFn_); error != 0) status_ = Failure(path_, error);
}

void KissLogWriter::Close() {
    if (fd_ < 0) return;
    if (::close(fd_) != 0 && status_.ok) status_ = Failure(path_, errno);
    fd_ = -1;
}

std::vector<std::uint8_t> KissTimeStampFrame(std::uint64_t millis) {
    std::vector<std::uint8_t> frame{kTimeStampCommand};
    for (int shift = 56; shift >= 0; shift -= 8) {
        const auto byte = static_cast<std::uint8_t>(millis >> shift);
        // FEND and FESC in the data are escaped, as every KISS writer does.
        if (byte == kFend) frame.insert(frame.end(), {kFesc, kTfend});
        else if (byte == kFesc) frame.insert(frame.end(), {kFesc, kTfesc});
        else frame.push_back(byte);
    }
    return frame;
}

} // namespace zelvora
