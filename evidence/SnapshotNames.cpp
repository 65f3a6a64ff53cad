/*
 * Part cleans one piece of outside text, and the three picture and manifest names join such pieces
 * with a time tag and an extension. Those three clean nothing themselves, so the set and channel
 * they get must already have gone through Part. Numbered works on a finished name, when that name
 * turns out to be taken.
 */
#include "SnapshotNames.h"

#include "LogSafeText.h"
#include "MediaTimeText.h"

#include <QRegularExpression>

namespace {

// What FAT and NTFS refuse in a name, besides controls; '/' and '\\' split paths everywhere.
bool IsRefused(char32_t code_point) {
    switch (code_point) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '/':
    case '\\':
    case '|':
    case '?':
    case '*':
        return true;
    default:
        return code_point < 0x20 || IsUnsafeCodePoint(code_point);
    }
}

// Windows opens a device for these names, with any extension and in any case.
bool IsReservedDeviceName(const QString& text) {
    // The superscript digits count as port numbers too. The optional group needs a dot, so
    // "nul.txt" matches and "null" does not.
    static const QRegularExpression reserved(
        "^(CON|PRN|AUX|NUL|COM[0-9\\x{00B9}\\x{00B2}\\x{00B3}]|LPT[0-9\\x{00B9}\\x{00B2}\\x{00B3}])"
        "(\\..*)?$",
        QRegularExpression::CaseInsensitiveOption);
    return reserved.match(text).hasMatch();
}

bool IsTrimmed(QChar c) {
    return c == '.' || c.isSpace();
}

QString TrimDotsAndSpaces(const QString& text) {
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && IsTrimmed(text[first]))
        ++first;
    while (end > first && IsTrimmed(text[end - 1]))
        --end;
    return text.mid(first, end - first);
}

} // namespace

QString SnapshotNames::Part(const QString& text, const QString& fallback) {
    QString part;
    qsizetype bytes = 0;
    // Going by code points, not UTF-16 units, keeps a surrogate pair from being cut in half.
    for (const char32_t code_point : text.normalized(QString::NormalizationForm_C).toUcs4()) {
        const QString character =
            IsRefused(code_point) ? QString("-") : QString::fromUcs4(&code_point, 1);
        // Counted before it is added, so a character that would pass the limit is left out whole:
        // at 79 bytes, a two-byte letter makes 81 and the part ends at 79.
        bytes += character.toUtf8().size();
        if (bytes > kMaxPartBytes)
            break;
        part += character;
    }
    // Trimmed after the cut, which may itself leave a dot or a space at the end.
    part = TrimDotsAndSpaces(part);
    if (part.isEmpty())
        return fallback;
    if (IsReservedDeviceName(part)) {
        // The underscore goes before the first dot, where the device name ends: "nul.a.b" becomes
        // "nul_.a.b".
        const qsizetype dot = part.indexOf('.');
        part.insert(dot < 0 ? part.size() : dot, '_');
    }
    return part;
}

QString SnapshotNames::ChannelPicture(const QString& set, const QString& channel, double time_s,
                                      std::int64_t frame) {
    QString name = set + '_' + channel + '_' + MediaTimeText::FileTag(time_s);
    if (frame >= 0)
        name += QString("_f%1").arg(frame, 6, 10, QChar('0'));
    return name + ".png";
}

QString SnapshotNames::GridPicture(const QString& set, double time_s) {
    return set + "_grid_" + MediaTimeText::FileTag(time_s) + ".png";
}

QString SnapshotNames::Manifest(const QString& set, double time_s) {
    return set + "_snapshot_" + MediaTimeText::FileTag(time_s) + ".json";
}

QString SnapshotNames::Numbered(const QString& name, int number) {
    // Only the last dot starts the extension: "a.b.png" with 2 gives "a.b_2.png", and a name
    // without a dot gets the number at its end.
    const qsizetype dot = name.lastIndexOf('.');
    const qsizetype at = dot < 0 ? name.size() : dot;
    return name.left(at) + '_' + QString::number(number) + name.mid(at);
}
