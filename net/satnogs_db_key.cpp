/*
 * Finds, reads and saves the SatNOGS DB key. FindSatnogsDbKey prefers the environment variable and
 * otherwise hands the file to ReadKeyFile, which judges the file through the descriptor it opened
 * before reading it. SaveKeyFile writes a temporary file beside the key file and renames it over
 * it. Trimmed and KeyTextIsSound run on every path, so a key that would break a header line is
 * refused whether it comes from the environment, a file or the window.
 */
#include "net/satnogs_db_key.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "export/file_writer.h"

namespace zelvora::net {
namespace {

constexpr std::size_t kMaxKeyBytes = 4096;

// Only trailing white space goes: "abc\n" becomes "abc", while " abc" keeps its space and
// KeyTextIsSound then refuses it.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

// A key goes into a header line: a line break or other control byte would end it there.
bool KeyTextIsSound(const std::string& key) {
    // Space (0x20) is refused along with the control bytes, so a key is one word; bytes above 0x7f
    // pass.
    for (const char c : key) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return false;
    }
    return true;
}

// Makes the folder and its parents that are missing, each 0700.
bool MakeFolders(const std::string& folder, std::string& error) {
    // Calls mkdir on each prefix ending before a slash and on the whole path: for "/a/b" it tries
    // "/a", then "/a/b". Starting at 1 skips the empty prefix of an absolute path. EEXIST counts
    // as success, so existing folders keep their modes.
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot make the folder " + part + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

} // namespace

std::string UserConfigHome() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        // With neither HOME nor a password entry, the result is "/.config".
        const passwd* entry = ::getpwuid(::getuid());
        home = entry != nullptr ? entry->pw_dir : "";
    }
    return std::string(home) + "/.config";
}

std::string SatnogsDbKeyPath(const std::string& configHome) { return configHome + "/zelvora/satnogs-db-token"; }

KeyLookup FindSatnogsDbKey(const std::string& keyPath) {
    if (const char* fromEnvironment = std::getenv("SATNOGS_DB_TOKEN");
        fromEnvironment != nullptr && fromEnvironment[0] != '\0') {
        KeyLookup lookup;
        const std::string key = Trimmed(fromEnvironment);
        if (!KeyTextIsSound(key) || key.empty()) lookup.error = "SATNOGS_DB_TOKEN holds no usable key (spaces or control characters)";
        else lookup.key = key;
        return lookup;
    }
    // Only a missing file gets the hint about the variable and chmod; any other stat failure falls
    // through, so ReadKeyFile reports the real error.
    struct stat info {};
    if (::stat(keyPath.c_str(), &info) != 0 && errno == ENOENT)
        return {std::nullopt, "no SatNOGS DB key: set SATNOGS_DB_TOKEN or put the key into " + keyPath +
                                  " (readable by you alone: chmod 600)"};
    return ReadKeyFile(keyPath);
}

KeyLookup ReadKeyFile(const std::string& path) {
    KeyLookup lookup;
    // O_NOFOLLOW refuses a symbolic link as the last path part, and O_NONBLOCK keeps a FIFO from
    // blocking the open; the S_ISREG test below then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        lookup.error = "cannot read the key file " + path + ": " + std::strerror(errno);
        return lookup;
    }
    // The file as opened is the one judged: no other can be put in its place meanwhile.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        lookup.error = "the key file " + path + " is not a regular file";
    } else if ((info.st_mode & 077) != 0) {
        lookup.error = "the key file " + path + " may be read by others: refused (make it readable by you alone: chmod 600 " +
                       path + ")";
    } else if (info.st_size > static_cast<off_t>(kMaxKeyBytes)) {
        lookup.error = "the key file " + path + " is larger than a key";
    } else {
        std::string text(static_cast<std::size_t>(info.st_size), '\0');
        std::size_t got = 0;
        // Reads up to the size fstat gave and retries interrupted reads; a zero or failed read
        // stops early, and the text is cut to what arrived.
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
        const std::string key = Trimmed(std::move(text));
        if (key.empty()) lookup.error = "the key file " + path + " is empty";
        else if (!KeyTextIsSound(key)) lookup.error = "the key file " + path + " holds more than one key (spaces or control characters)";
        else lookup.key = key;
    }
    ::close(fd);
    return lookup;
}

bool SaveKeyFile(const std::string& path, const std::string& key, std::string& error) {
    const std::string trimmed = Trimmed(key);
    if (trimmed.empty() || !KeyTextIsSound(trimmed)) {
        error = "a key is one word without spaces";
        return false;
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos || slash == 0 ? "." : path.substr(0, slash);
    if (!MakeFolders(folder, error)) return false;
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data()); // 0600 from its creation
    if (fd < 0) {
        error = WriteFailure(path, errno).error;
        return false;
    }
    const std::string bytes = trimmed + "\n";
    int failure = WriteAll(fd, bytes, PlainWrite);
    // fsync before the rename puts the contents on disk before the name points at them; failure
    // keeps the errno of the first failing step.
    if (failure == 0 && (::fchmod(fd, 0600) != 0 || ::fsync(fd) != 0)) failure = errno;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    // rename replaces the old key file in one step, so a reader sees the old key or the new one,
    // never a partial file.
    if (failure == 0 && ::rename(temp.c_str(), path.c_str()) != 0) failure = errno;
    if (failure != 0) {
        ::unlink(temp.c_str());
        error = WriteFailure(path, failure).error;
        return false;
    }
    return true;
}

} // namespace zelvora::net
