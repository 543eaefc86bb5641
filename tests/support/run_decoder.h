// Runs the built zelvora-decode as a child process and collects what it did.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zelvora::testing {

struct DecoderRun {
    int exitCode = -1; // -1 when it did not exit normally
    std::string out;   // standard output, bytes as written
    std::string err;   // standard error
};

// Runs zelvora-decode with args under LC_ALL=locale (other locale variables
// removed), in workDir when it is not empty.
DecoderRun RunDecoder(const std::vector<std::string>& args, const std::string& locale = "C",
                      const std::filesystem::path& workDir = {});

// The same with standard output a pipe that nobody reads any more (a
// pipeline whose reader has ended); out stays empty.
DecoderRun RunDecoderStdoutReaderGone(const std::vector<std::string>& args);

// The same with standard input opened from stdinPath (a file, or a FIFO,
// whose opening waits for its writer).
DecoderRun RunDecoderWithStdin(const std::vector<std::string>& args, const std::string& stdinPath);

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

// A fresh empty folder for one test, removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Where the test inputs live (set by the build).
std::filesystem::path FixturePath(const std::string& name);
std::filesystem::path GoldenPath(const std::string& name);
std::filesystem::path SamplePath(const std::string& name);
std::filesystem::path PeerLogPath(const std::string& name);

} // namespace zelvora::testing
