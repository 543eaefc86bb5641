// Writing the screenshot's image files with a readable reason on failure.
#pragma once

#include <QImage>
#include <QString>

namespace zelvora {

// Writes `image` to `path` in `format` ("BMP", "PNG"). An existing file is
// replaced; nothing is left behind on failure. Returns an empty text on
// success, otherwise the reason (the file system's or the encoder's).
QString WriteImageFile(const QImage& image, const QString& path, const char* format);

// The picture reduced to at most 256 colours (a palette image).
QImage ReducedTo256Colours(const QImage& image);

} // namespace zelvora
