#include "image_files.h"

#include <QImageWriter>
#include <QSaveFile>

namespace zelvora {

QString WriteImageFile(const QImage& image, const QString& path, const char* format) {
    // A save file is written beside the target and renamed at the end, so a
    // failed write never leaves half a picture under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    QImageWriter writer(&file, format);
    if (!writer.write(image)) {
        const QString reason = writer.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) return file.errorString();
    return {};
}

QImage ReducedTo256Colours(const QImage& image) {
    return image.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither | Qt::PreferDither);
}

} // namespace zelvora
