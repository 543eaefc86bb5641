/*
 * Turns output paths into keys that name the file they would write, then compares the keys to find
 * the first two outputs sharing one file. An existing regular file is keyed by device and inode,
 * so links and different spellings match. A path not yet there is keyed by its folder, resolved
 * with realpath, plus its last name. Standard output and files that are not regular get no key and
 * never clash.
 */
#include "output_identity.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

namespace zelvora::cli {

std::optional<std::string> WrittenFileKey(const std::string& path) {
    if (path == "-") return std::nullopt;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) return std::nullopt;
        return "inode " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    }
    // Not there yet: the same folder under any spelling, and the same name.
    const std::size_t slash = path.rfind('/');
    // For example, "out/a.csv" gives folder "out" and name "a.csv", "/a.csv" gives "/", and
    // "a.csv" gives ".".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // When realpath fails, the folder is used as written.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr), &std::free);
    return "path " + (resolved ? std::string(resolved.get()) : folder) + "/" + name;
}

std::string SameOutputFileError(const std::vector<std::pair<std::string, std::string>>& outputs,
                                const std::vector<std::string>& inputs) {
    std::vector<std::optional<std::string>> inputKeys;
    for (const std::string& input : inputs) inputKeys.push_back(WrittenFileKey(input));
    std::vector<std::optional<std::string>> keys;
    for (const auto& [option, path] : outputs) {
        keys.push_back(WrittenFileKey(path));
        // An output that hits an input loses its key, so it matches nothing here.
        if (std::find(inputKeys.begin(), inputKeys.end(), keys.back()) != inputKeys.end()) keys.back().reset();
        // Each new key is compared only with earlier ones, so the message names the earlier option
        // first.
        for (std::size_t earlier = 0; earlier + 1 < keys.size(); ++earlier)
            if (keys.back() && keys[earlier] == keys.back())
                return outputs[earlier].first + " and " + option + " name the same file";
    }
    return {};
}

} // namespace zelvora::cli
