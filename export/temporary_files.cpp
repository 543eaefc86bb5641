#include "export/temporary_files.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

namespace zelvora {
namespace {

constexpr const char* kMarker = ".zelvora-";
constexpr std::size_t kRandomLength = 6; // mkstemp's XXXXXX

// A fixed table that a signal handler may read: a slot is claimed, its path
// written, and only then marked ready; it is freed before it is claimed again.
enum SlotState : int { kFree, kClaimed, kReady };
struct TemporarySlot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX] = {};
};
std::array<TemporarySlot, 64> gTemporaries;

void RemoveAndEnd(int signal) {
    RemoveTemporariesNow();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// The process id in a temporary's file name for `name`, or -1 when the file
// is no temporary of ours for that name.
pid_t PidOfTemporary(const std::string& file, const std::string& name) {
    const std::string prefix = "." + name + kMarker;
    if (file.size() <= prefix.size() + 1 + kRandomLength || file.compare(0, prefix.size(), prefix) != 0) return -1;
    const std::size_t dash = file.size() - kRandomLength - 1;
    if (file[dash] != '-') return -1;
    const std::string digits = file.substr(prefix.size(), dash - prefix.size());
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return static_cast<pid_t>(std::stol(digits));
}

} // namespace

std::string TemporaryTemplate(const std::string& folder, const std::string& name) {
    return folder + "/." + name + kMarker + std::to_string(::getpid()) + "-XXXXXX";
}

int RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
    const std::unique_ptr<DIR, decltype(&::closedir)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string file = entry->d_name;
        const pid_t pid = PidOfTemporary(file, name);
        // A process of that id may be another program now: then the file stays.
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        const std::string path = folder + "/" + file;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    return removed;
}

int RememberTemporary(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (std::size_t i = 0; i < gTemporaries.size(); ++i) {
        TemporarySlot& slot = gTemporaries[i];
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kClaimed)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.state = kReady;
        return static_cast<int>(i);
    }
    return -1;
}

void ForgetTemporary(int slot) {
    if (slot >= 0 && static_cast<std::size_t>(slot) < gTemporaries.size())
        gTemporaries[static_cast<std::size_t>(slot)].state = kFree;
}

void RemoveTemporariesNow() {
    for (TemporarySlot& slot : gTemporaries)
        if (slot.state.load() == kReady) ::unlink(slot.path);
}

void RemoveTemporariesOnTermination() {
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace zelvora
