/*
 * Writes each finished output to its target in the order given. An output comes in one of three
 * shapes: bytes held in memory, a streamed file or standard-output stream that only needs
 * finishing, or a producer that hands its bytes to a sink as it runs. Standard output goes through
 * a plain write loop. StdoutStream gathers pieces into blocks, and after its first failed write it
 * keeps only the error, so later calls just drop bytes. A file target that isInput names is
 * refused before anything is committed.
 */
#include "output_files.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "export/file_writer.h"

namespace zelvora::cli {

namespace {

// Standard output gets the bytes as they are (no text translation on POSIX).
bool WriteStdout(std::string_view bytes, std::string& error) {
    // A short write leaves the rest in bytes and the loop writes again; EINTR retries without
    // losing data, and any other error stops with strerror's text.
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            return false;
        }
        // written is not negative here; for example, 10 of 25 bytes written leaves 15 for the next
        // pass.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

void StdoutStream::Append(std::string_view bytes) {
    // After a failure the bytes are dropped, so Finish reports the first reason only.
    if (!error_.empty()) return;
    pending_.append(bytes);
    // The flush happens once pending bytes reach kBlockBytes, so one large Append is written
    // together with what came before it.
    if (pending_.size() >= StreamedFile::kBlockBytes) Flush();
}

void StdoutStream::Flush() {
    if (error_.empty()) WriteStdout(pending_, error_);
    // pending_ is cleared even after a failure, so dropped output never piles up in memory.
    if (!error_.empty()) failed_ = true;
    pending_.clear();
}

bool StdoutStream::Finish(std::string& error) {
    Flush();
    // Finish hands out the first error recorded; an empty error means every write succeeded.
    error = error_;
    return error_.empty();
}

bool WriteOutputs(const std::vector<Output>& outputs, const std::function<bool(const std::string&)>& isInput,
                  std::FILE* messages) {
    bool allWritten = true;
    for (const Output& output : outputs) {
        // "-" is standard output and is never checked against the inputs.
        if (output.target == "-") {
            std::string error;
            bool written = false;
            if (output.produce) {
                StdoutStream stream;
                output.produce([&stream](std::string_view bytes) { stream.Append(bytes); });
                written = stream.Finish(error);
            } else {
                // A streamed stdout has only its last block left; plain bytes go out in one write
                // loop.
                written = output.streamedStdout != nullptr ? output.streamedStdout->Finish(error)
                                                           : WriteStdout(output.bytes, error);
            }
            if (!written) {
                std::fprintf(messages, "zelvora-decode: cannot write the %s to standard output: %s\n",
                             output.what.c_str(), error.c_str());
                allWritten = false;
            }
            continue;
        }
        // An empty isInput checks nothing. The check comes before Commit, so a streamed temporary
        // is dropped rather than renamed over the input.
        if (isInput && isInput(output.target)) {
            if (output.streamed != nullptr) output.streamed->Abandon();
            std::fprintf(messages, "zelvora-decode: not writing the %s to %s: it is one of the input files\n",
                         output.what.c_str(), output.target.c_str());
            allWritten = false;
            continue;
        }
        WriteResult result;
        if (output.streamed != nullptr) {
            result = output.streamed->Commit();
        } else if (output.produce) {
            // A produced output goes through a StreamedFile opened on the target, and only
            // Commit's result is checked.
            StreamedFile file;
            file.Open(output.target);
            output.produce([&file](std::string_view bytes) { file.Append(bytes); });
            result = file.Commit();
        } else {
            // Held bytes replace the target file whole.
            result = WriteFileReplacing(output.target, output.bytes);
        }
        if (!result.ok) {
            // The writer's message names the path and the reason.
            std::fprintf(messages, "zelvora-decode: %s not written: %s\n", output.what.c_str(), result.error.c_str());
            allWritten = false;
        }
    }
    // The result is false when any output failed, yet every other output was still tried.
    return allWritten;
}

} // namespace zelvora::cli
