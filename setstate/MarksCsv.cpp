/*
 * Builds the CSV in memory as one QString, a title line and then a line per mark, and hands the
 * UTF-8 bytes to AtomicFile. Names, notes and formatted times pass through Field before AppendLine
 * joins them, since the join itself escapes nothing.
 */
#include "MarksCsv.h"

#include "AtomicFile.h"

#include <QStringList>

namespace {

// What a spreadsheet takes for the start of a formula (or, for tab and CR, lets one through).
bool StartsLikeAFormula(const QString& text) {
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    return !text.isEmpty() && kFormulaStarts.contains(text.front());
}

void AppendLine(QString& csv, const QStringList& fields) {
    csv += fields.join(',');
    csv += QStringLiteral("\r\n");
}

} // namespace

QString MarksCsv::Field(const QString& text) {
    // The apostrophe goes in before quoting, so it ends up inside the quotes: =1,2 becomes '=1,2
    // and then "'=1,2".
    QString field = StartsLikeAFormula(text) ? "'" + text : text;
    if (field.contains(',') || field.contains('"') || field.contains('\r') ||
        field.contains('\n')) {
        // Inner quotes are doubled before the outer pair is added, which must stay single.
        field.replace('"', QStringLiteral("\"\""));
        field = '"' + field + '"';
    }
    return field;
}

QByteArray MarksCsv::Text(const MarkList& marks, const std::vector<Channel>& channels,
                          const TimeText& time_text) {
    QString csv;
    QStringList titles{"time", "note"};
    for (const Channel& channel : channels)
        titles << Field(channel.name);
    AppendLine(csv, titles);
    for (const Mark& mark : marks.Items()) {
        QStringList fields{Field(time_text(mark.time_s)), Field(mark.note)};
        for (const Channel& channel : channels) {
            // With an offset of 2000 ms, a mark at 5.0 is at 3.0 in the channel, while one at 1.5
            // gives -0.5 and an empty cell.
            const double channel_s = mark.time_s - static_cast<double>(channel.offset_ms) / 1000.0;
            const bool shown = channel_s >= 0.0 && channel_s <= channel.duration_s;
            fields << (shown ? Field(time_text(channel_s)) : QString());
        }
        AppendLine(csv, fields);
    }
    return csv.toUtf8();
}

QString MarksCsv::Save(const QString& path, const MarkList& marks,
                       const std::vector<Channel>& channels, const TimeText& time_text) {
    return AtomicFile::Write(path, Text(marks, channels, time_text));
}
