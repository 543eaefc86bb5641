// Names of the exports beside the input file.
#pragma once

#include <functional>
#include <string>

namespace zelvora {

// The input's path with its file name cut at the file name's first "." and
// the extension appended (".csv", ".tlm", "-avr.csv"); a name without a dot (a leading dot
// does not count) gets the extension appended. When the result names a file
// that isInput says was read as input, "-decoded" goes before the extension.
std::string ExportPathFor(const std::string& inputPath, const std::string& extension,
                          const std::function<bool(const std::string&)>& isInput = {});

// Screenshot bitmap name: imageFolder followed by the input's file name with
// the text after its last "." replaced by "bmp" ("bmp" appended when the name
// has no dot). Empty when inputPath is empty.
std::string ScreenshotPathFor(const std::string& imageFolder, const std::string& inputPath);

} // namespace zelvora
