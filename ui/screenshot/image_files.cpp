#include "image_files.h"

#include <QHash>
#include <QImageWriter>
#include <algorithm>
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
    // A window is mostly flat areas: the 256 most frequent colours keep them
    // exact, and the rare edge shades take their nearest neighbour. (Qt's own
    // reduction dithers everything to a fixed colour cube.)
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, qsizetype> counts;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) ++counts[line[x]];
    }
    QList<QPair<qsizetype, QRgb>> byFrequency;
    byFrequency.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) byFrequency.append({it.value(), it.key()});
    std::sort(byFrequency.begin(), byFrequency.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    QList<QRgb> palette;
    for (const auto& entry : byFrequency) {
        if (palette.size() == 256) break;
        palette.append(entry.second);
    }
    if (palette.isEmpty()) palette.append(qRgb(0, 0, 0));
    return rgb.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
}

} // namespace zelvora
