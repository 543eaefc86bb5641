// The window's few conversions between the engine's byte strings and Qt's
// texts, kept in one place: engine texts are ISO-8859-1, one byte per
// character; paths are file-system bytes, decoded as Qt decodes file names.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>
#include <string_view>

namespace zelvora {

// An engine text (caption, unit, value text) as a Qt text.
inline QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A text the window shows, as the engine's ISO-8859-1 bytes.
inline std::string Latin1Bytes(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A file-system path as a text for the user.
inline QString PathText(std::string_view path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

// A path the user chose, as file-system bytes.
inline std::string PathBytes(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// ASCII letters in lower case; other bytes (ISO-8859-1 letters included) as
// they are, so that a name compares the same in every locale.
inline std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

} // namespace zelvora
