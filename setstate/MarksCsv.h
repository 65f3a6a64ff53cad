// Writes a set's marks as CSV for a spreadsheet: each mark's grid time and note, and each
// channel's own time at the mark. Fields are quoted as RFC 4180 has it, and a text a spreadsheet
// would run as a formula is made plain text. Thread-safe: pure functions.
#pragma once

#include "MarkList.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class MarksCsv {
public:
    struct Channel {
        QString name;               // the column's title
        std::int64_t offset_ms = 0; // how much later the channel is shown on the grid's clock
        double duration_s = 0.0;
    };
    // A media time as the viewer writes it everywhere else (the caller passes its own, so that
    // this library needs no more than Qt Core).
    using TimeText = std::function<QString(double seconds)>;

    // UTF-8, lines ended by CR LF: a "time,note,<channel>..." title line, then one line per mark.
    // A channel's cell is empty where the mark falls before its start or after its end.
    static QByteArray Text(const MarkList& marks, const std::vector<Channel>& channels,
                           const TimeText& time_text);
    // Writes Text to path whole or not at all; returns an error text, empty on success.
    static QString Save(const QString& path, const MarkList& marks,
                        const std::vector<Channel>& channels, const TimeText& time_text);

    // One field: text a spreadsheet would take for a formula gets a leading "'", and a field with
    // a comma, quote, CR or LF is quoted with its quotes doubled.
    static QString Field(const QString& text);
};
