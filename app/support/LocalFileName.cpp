#include "LocalFileName.h"

#include <QFile>
#include <QStringList>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& name) {
    std::error_code error;
    return fs::exists(fs::symlink_status(name, error));
}

// The one entry of folder whose name reads as text; none when there is none, or more than one.
std::optional<std::string> EntryReadAs(const std::string& folder, const QString& text) {
    std::optional<std::string> found;
    std::error_code error;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().native();
        if (QFile::decodeName(QByteArray::fromStdString(name)) != text)
            continue;
        if (found)
            return std::nullopt;
        found = name;
    }
    return found;
}

// The bytes of the file the text of a path names.
std::optional<std::string> NameFromText(const QString& path) {
    std::string encoded = QFile::encodeName(path).toStdString();
    if (!path.contains(QChar::ReplacementCharacter) || Exists(encoded))
        return encoded;
    // A part of the path holds a byte Qt could not read: each such part is looked up in the
    // folder before it.
    std::string resolved;
    const QStringList parts = path.split('/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const std::string folder = i == 1 && resolved.empty() ? "/" : resolved;
        if (i > 0)
            resolved += '/';
        if (!parts[i].contains(QChar::ReplacementCharacter)) {
            resolved += QFile::encodeName(parts[i]).toStdString();
            continue;
        }
        const std::optional<std::string> entry = EntryReadAs(folder, parts[i]);
        if (!entry)
            return std::nullopt;
        resolved += *entry;
    }
    return resolved;
}

} // namespace

std::optional<std::string> LocalFileName(const QUrl& url) {
    std::string bytes;
    if (!url.host().isEmpty())
        bytes = "//" + QFile::encodeName(url.host()).toStdString();
    bytes += QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
    if (Exists(bytes))
        return bytes;
    return NameFromText(url.toLocalFile());
}
