#include "export/output_naming.h"

namespace zelvora {
namespace {

// Start of the file name within a path: after the last "/".
std::size_t NameStart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// Leading dots mark a hidden file, not an extension: they are skipped
// before a dot is looked for.
std::size_t AfterLeadingDots(const std::string& path, std::size_t nameStart) {
    std::size_t i = nameStart;
    while (i < path.size() && path[i] == '.') ++i;
    return i;
}

} // namespace

std::string ExportPathFor(const std::string& inputPath, const std::string& extension,
                          const std::function<bool(const std::string&)>& isInput) {
    if (inputPath.empty()) return {};
    // The first dot of the file name ends the stem (orbit.12.kss -> orbit);
    // a dot in a folder name does not count.
    const std::size_t searchFrom = AfterLeadingDots(inputPath, NameStart(inputPath));
    const std::size_t dot = inputPath.find('.', searchFrom);
    std::string stem = dot == std::string::npos ? inputPath : inputPath.substr(0, dot);
    std::string candidate = stem + extension;
    // Never replace a file read as input (a SatNOGS obs.csv): "-decoded" goes
    // before the extension, again for as long as the name is still an input.
    // Every candidate is longer than the one before, so this ends.
    while (isInput && isInput(candidate)) {
        stem += "-decoded";
        candidate = stem + extension;
    }
    return candidate;
}

std::string ScreenshotPathFor(const std::string& imageFolder, const std::string& inputPath) {
    if (inputPath.empty()) return {};
    const std::size_t nameStart = NameStart(inputPath);
    std::string name = inputPath.substr(nameStart);
    const std::size_t searchFrom = AfterLeadingDots(inputPath, nameStart) - nameStart;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot < searchFrom) {
        name += ".bmp";
    } else {
        name.replace(dot + 1, std::string::npos, "bmp");
    }
    return imageFolder + name;
}

} // namespace zelvora
