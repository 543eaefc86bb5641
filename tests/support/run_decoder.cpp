/*
 * Starts the built decoder as a child process with posix_spawn and waits for it. Standard input
 * comes from a file, standard error goes to a file in a fresh TempDir, and standard output goes
 * either to a file there or to a pipe with no reader. The captured bytes are then read back. The
 * three public runners differ only in locale, working folder, stdin path and whether stdout is
 * that dead pipe. The child inherits this environment minus every locale variable, plus one
 * LC_ALL.
 */
#include "tests/support/run_decoder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace zelvora::testing {

namespace fs = std::filesystem;

namespace {

// "LANG=" needs its "=" so it cannot match LANGUAGE (fifth character 'U'), which is why LANGUAGE
// is checked on its own.
bool IsLocaleVariable(const char* entry) {
    return std::strncmp(entry, "LC_", 3) == 0 || std::strncmp(entry, "LANG=", 5) == 0 ||
           std::strncmp(entry, "LANGUAGE=", 9) == 0;
}

DecoderRun Run(const std::vector<std::string>& args, const std::string& locale, const fs::path& workDir,
               bool stdoutReaderGone, const std::string& stdinPath = "/dev/null") {
    // Lives until Run returns, after both files are read back; its destructor then removes them.
    TempDir capture;
    const std::string outPath = capture / "stdout";
    const std::string errPath = capture / "stderr";

    std::vector<std::string> argStrings;
    argStrings.push_back(ZELVORA_DECODE_PATH);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv holds pointers into argStrings, so argStrings must stay alive and unchanged until
    // posix_spawn returns.
    for (std::string& arg : argStrings) argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStrings;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!IsLocaleVariable(*entry)) envStrings.emplace_back(*entry);
    // Added after the filtering, so the child sees exactly one locale setting.
    envStrings.push_back("LC_ALL=" + locale);
    std::vector<char*> envp;
    for (std::string& entry : envStrings) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, stdinPath.c_str(), O_RDONLY, 0);
    int pipeEnds[2] = {-1, -1};
    if (stdoutReaderGone) {
        // A pipe whose reading end is closed before the child writes: every
        // write to standard output fails with EPIPE (or raises SIGPIPE).
        if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
        ::close(pipeEnds[0]);
        // After dup2 the child closes its copy of the original write end, leaving standard output
        // as the pipe's only writer.
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child changes folder before exec, so relative arguments resolve from workDir.
    if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());

    // The child starts with SIGPIPE at its default action, whatever this process does with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int spawnError = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent's copy of the write end is closed once the child holds its own.
    if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
    if (spawnError != 0) throw std::runtime_error(std::string("cannot start zelvora-decode: ") + std::strerror(spawnError));

    int status = 0;
    // Retries until waitpid reports the child, so an interrupted wait does not leave status
    // unread.
    while (waitpid(pid, &status, 0) < 0) {}
    DecoderRun run;
    // A death by signal, such as SIGPIPE when stdout's reader is gone, gives -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // In the dead-pipe case no stdout file was created, so out stays empty.
    if (!stdoutReaderGone) run.out = ReadFileBytes(outPath);
    run.err = ReadFileBytes(errPath);
    return run;
}

} // namespace

DecoderRun RunDecoder(const std::vector<std::string>& args, const std::string& locale, const fs::path& workDir) {
    return Run(args, locale, workDir, false);
}

DecoderRun RunDecoderStdoutReaderGone(const std::vector<std::string>& args) {
    return Run(args, "C", {}, true);
}

DecoderRun RunDecoderWithStdin(const std::vector<std::string>& args, const std::string& stdinPath) {
    return Run(args, "C", {}, false, stdinPath);
}

std::string ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    // Reads the file whole, byte for byte; binary mode keeps line endings untranslated.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failed open also throws, since writing to a failed stream
    // leaves it failed.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

TempDir::TempDir() {
    // mkdtemp replaces the six X's in place, hence the writable string.
    std::string pattern = (fs::temp_directory_path() / "zelvora-cli-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is left behind.
    fs::remove_all(path_, ignored);
}

fs::path FixturePath(const std::string& name) { return fs::path(ZELVORA_CLI_FIXTURES) / name; }
fs::path GoldenPath(const std::string& name) { return fs::path(ZELVORA_CLI_GOLDEN) / name; }
fs::path SamplePath(const std::string& name) { return fs::path(ZELVORA_SAMPLES) / name; }
fs::path PeerLogPath(const std::string& name) { return fs::path(ZELVORA_TEST_FIXTURES) / name; }

} // namespace zelvora::testing
