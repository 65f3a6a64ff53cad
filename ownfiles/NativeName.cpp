/*
 * Carries bytes that are not UTF-8 through a QString as lone low surrogates. Decoding creates
 * them; encoding, the check for them and the display form all find them with one shared test. No
 * state is kept between calls.
 */
#include "NativeName.h"

#include "LogSafeText.h"

namespace {

constexpr char16_t kFirstRaw = 0xDC80;
constexpr char16_t kLastRaw = 0xDCFF;

// The byte the character at i stands for, or -1 when it is text: a low surrogate that follows no
// high surrogate is one of ours.
int RawByteAt(const QString& name, qsizetype i) {
    const char16_t c = name[i].unicode();
    // The character before decides: U+1F480 is stored as D83D DC80, and its second half is text
    // although it lies in the raw range.
    if (c < kFirstRaw || c > kLastRaw || (i > 0 && name[i - 1].isHighSurrogate()))
        return -1;
    return c - kFirstRaw + 0x80;
}

} // namespace

QString NativeName::Decode(const std::string& bytes) {
    QString name;
    name.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t code_point = 0;
        const std::size_t length = DecodeUtf8(bytes, at, code_point);
        // Just one byte is consumed on failure, so well-formed text right after it still decodes.
        // Byte 0xE9 becomes U+DCE9; without the unsigned cast a signed char would make it
        // negative.
        if (length == 0) {
            // Only bytes from 0x80 are ever not UTF-8: every byte below is a character.
            name += QChar(
                static_cast<char16_t>(kFirstRaw + static_cast<unsigned char>(bytes[at]) - 0x80));
            ++at;
            continue;
        }
        name += QString::fromUcs4(&code_point, 1);
        at += length;
    }
    return name;
}

QString NativeName::Decode(const QByteArray& bytes) {
    return Decode(bytes.toStdString());
}

QByteArray NativeName::Encode(const QString& name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype text_from = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const int raw = RawByteAt(name, i);
        if (raw < 0)
            continue;
        // Text is encoded in whole runs, which keeps surrogate pairs together, and the lone
        // surrogate is left out because toUtf8 would replace it. "a", U+DCFF, "b" gives the bytes
        // 61 FF 62.
        bytes += QStringView(name).mid(text_from, i - text_from).toUtf8();
        bytes += static_cast<char>(raw);
        text_from = i + 1;
    }
    bytes += QStringView(name).mid(text_from).toUtf8();
    return bytes;
}

bool NativeName::HasRawBytes(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i)
        if (RawByteAt(name, i) >= 0)
            return true;
    return false;
}

QString NativeName::Shown(const QString& name) {
    QString shown;
    shown.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const int raw = RawByteAt(name, i);
        if (raw < 0) {
            shown += name[i];
            continue;
        }
        // One way only: a name that really contains the characters \xe9 looks the same, so this
        // form must not be passed to Encode to find a file.
        shown += QStringLiteral("\\x%1").arg(raw, 2, 16, QLatin1Char('0'));
    }
    return shown;
}
