// A file's name as the file system keeps it, bytes that need not be UTF-8, carried in a QString
// without loss: each byte that is not part of well-formed UTF-8 stands in the text as the lone
// surrogate U+DC80 + (byte - 0x80), which no decoded text holds, and turns back into its byte
// when the name is encoded. Qt's own decoding puts U+FFFD there, and the name then names no file.
// Thread-safe: pure functions.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>

class NativeName {
public:
    // The name's bytes as text, the bytes that are no UTF-8 kept as surrogates.
    static QString Decode(const std::string& bytes);
    static QString Decode(const QByteArray& bytes);
    // The bytes name stands for: UTF-8, and each kept byte as itself.
    static QByteArray Encode(const QString& name);
    // Whether name holds a byte that is no UTF-8.
    static bool HasRawBytes(const QString& name);
    // name for people, in the log's way: each byte that is no UTF-8 as \xNN.
    static QString Shown(const QString& name);
};
