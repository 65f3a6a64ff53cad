/*
 * Gathers the facts of an export and renders them twice, as JSON and as text. The caller
 * constructs it with the request, the set's hash and the time, then adds one channel at a time;
 * json() and text() only read that state, so they can be called in either order, but show just the
 * channels added by then. Both take their marks from marksInRange() and convert the range to each
 * channel's own time by subtracting start_s.
 */
#include "ExportManifest.h"

#include "ExportNames.h"
#include "MediaTimeText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {

QJsonObject Picture(double time_s, std::int64_t frame) {
    // std::int64_t may be another type than qint64 even at the same width, so the cast picks
    // QJsonValue's 64-bit constructor without ambiguity.
    return {{"time_s", time_s}, {"time", MediaTimeText::Clock(time_s)}, {"frame", qint64(frame)}};
}

QJsonObject FileJson(const CopyFacts& f) {
    return {{"file", f.file},
            {"kind", f.processed ? "processed" : "native"},
            {"container", f.container},
            {"codecs", f.codecs},
            {"options", f.options},
            {"pictures", qint64(f.pictures)},
            {"first_picture", Picture(f.first_s, f.first_frame)},
            {"last_picture", Picture(f.last_s, f.last_frame)},
            {"range_first_picture", Picture(f.range_first_s, f.range_first_frame)},
            {"range_last_picture", Picture(f.range_last_s, f.range_last_frame)},
            {"lead_in_s", f.lead_in_s},
            {"lead_in_pictures", qint64(f.lead_in_pictures)},
            {"lead_in_hidden", f.lead_in_hidden},
            {"lead_out_pictures", qint64(f.lead_out_pictures)},
            {"bytes", f.bytes},
            {"sha256", f.sha256}};
}

QString Signed(double seconds) {
    // The sign is written apart from the absolute value so that a plus shows too: 1.5 gives
    // "+1.500 s", -0.25 gives "-0.250 s".
    return QString("%1%2 s").arg(seconds < 0 ? "-" : "+").arg(std::abs(seconds), 0, 'f', 3);
}

QString PictureText(double time_s, std::int64_t frame) {
    return QString("%1 (frame %2)").arg(MediaTimeText::Clock(time_s)).arg(frame);
}

QString LeadInText(const CopyFacts& f) {
    // Tested before the counts, so a processed copy never gets the key frame wording. A native
    // copy with 1.2 s and 30 pictures of lead reads "1.200 s, 30 pictures from the key frame" and
    // then how players treat them.
    if (f.processed)
        return "none: the copy starts at the range's first picture";
    if (f.lead_in_pictures == 0)
        return "none: the range starts on a key frame";
    return QString("%1 s, %2 pictures from the key frame, %3")
        .arg(f.lead_in_s, 0, 'f', 3)
        .arg(f.lead_in_pictures)
        .arg(f.lead_in_hidden ? "hidden by the container's edit list (players start at the range)"
                              : "kept: players show them before the range");
}

} // namespace

// Takes a copy of the request. Its channels are not listed by themselves: the manifest shows those
// passed to add(), in that order.
ExportManifest::ExportManifest(const ExportRequest& request, const QString& set_sha256,
                               const QDateTime& exported_at_utc)
    : request_(request), set_sha256_(set_sha256), exported_at_(exported_at_utc) {}

QString ExportManifest::Version() {
    // QStringLiteral needs TESSARLINE_VERSION to be a string literal, so the build has to define
    // it with its quotes.
    return QStringLiteral(TESSARLINE_VERSION);
}

std::vector<Mark> ExportManifest::marksInRange() const {
    std::vector<Mark> inside;
    // Both ends count: for a range of 10 to 20, marks at 10 and at 20 are in. The request's order
    // is kept.
    for (const Mark& mark : request_.marks)
        if (mark.time_s >= request_.in_s && mark.time_s <= request_.out_s)
            inside.push_back(mark);
    return inside;
}

QByteArray ExportManifest::json() const {
    QJsonArray channels;
    for (const Channel& c : channels_) {
        QJsonArray files;
        for (const CopyFacts& file : c.files)
            files.append(FileJson(file));
        // The requested times are in the channel's own time, while "range" further down is on the
        // grid's clock: with start_s 2.5, an in_s of 10 is written here as 7.5.
        QJsonObject entry{{"name", c.channel.name},
                          {"source", c.channel.source},
                          {"source_sha256", c.source_sha256},
                          {"source_bytes", c.source_bytes},
                          {"offset_s", c.channel.offset_s},
                          {"requested_in_s", request_.in_s - c.channel.start_s},
                          {"requested_out_s", request_.out_s - c.channel.start_s},
                          {"files", files}};
        // The key exists only for such a channel, so a reader of the JSON cannot count on finding
        // it.
        if (c.no_picture)
            entry.insert("note", "no picture in the range");
        channels.append(entry);
    }
    QJsonArray marks;
    for (const Mark& mark : marksInRange())
        marks.append(QJsonObject{{"time_s", mark.time_s},
                                 {"time", MediaTimeText::Clock(mark.time_s)},
                                 {"note", mark.note}});
    const QJsonObject manifest{
        {"viewer", kViewer},
        {"version", Version()},
        {"exported_at", exported_at_.toString(Qt::ISODateWithMs)},
        {"set_file", request_.set_file},
        {"set_sha256", set_sha256_},
        {"range", QJsonObject{{"in_s", request_.in_s},
                              {"out_s", request_.out_s},
                              {"in", MediaTimeText::Clock(request_.in_s)},
                              {"out", MediaTimeText::Clock(request_.out_s)}}},
        {"channels", channels},
        {"marks", marks}};
    return QJsonDocument(manifest).toJson();
}

QByteArray ExportManifest::text() const {
    QString out;
    QTextStream s(&out);
    s << kViewer << ' ' << Version() << " export\n"
      << "Exported at: " << exported_at_.toString(Qt::ISODateWithMs) << " (UTC)\n"
      << "Set: " << request_.set_file << '\n'
      << "Set SHA-256: " << set_sha256_ << '\n'
      << "Range: " << MediaTimeText::Clock(request_.in_s) << " to "
      << MediaTimeText::Clock(request_.out_s) << " on the grid's clock\n";
    for (const Channel& c : channels_) {
        s << "\nChannel " << c.channel.name << '\n'
          << "  Source: " << c.channel.source << '\n'
          << "  Source SHA-256: " << c.source_sha256 << " (" << c.source_bytes << " bytes)\n"
          << "  Offset: " << Signed(c.channel.offset_s) << '\n'
          << "  Requested: " << MediaTimeText::Clock(request_.in_s - c.channel.start_s) << " to "
          << MediaTimeText::Clock(request_.out_s - c.channel.start_s) << " of its own time\n";
        if (c.no_picture)
            s << "  No picture in the range: no file\n";
        for (const CopyFacts& f : c.files) {
            s << "  " << f.file << (f.processed ? " (processed copy)" : " (native copy)") << '\n'
              << "    Container " << f.container << ", codecs " << f.codecs << "; " << f.options
              << '\n'
              << "    Range: " << PictureText(f.range_first_s, f.range_first_frame) << " to "
              << PictureText(f.range_last_s, f.range_last_frame) << '\n'
              << "    Written: " << f.pictures << " pictures, "
              << PictureText(f.first_s, f.first_frame) << " to "
              << PictureText(f.last_s, f.last_frame) << '\n'
              << "    Lead-in: " << LeadInText(f) << '\n';
            if (f.lead_out_pictures > 0)
                s << "    Lead-out: " << f.lead_out_pictures
                  << " pictures after the range that pictures of it are predicted from\n";
            s << "    SHA-256: " << f.sha256 << " (" << f.bytes << " bytes)\n";
        }
    }
    const std::vector<Mark> marks = marksInRange();
    s << "\nMarks in the range: " << (marks.empty() ? "none" : "") << '\n';
    // Line breaks in a note become spaces, which keeps each mark to one line; the JSON has the
    // note unchanged. replace() works in place, hence the copy.
    for (const Mark& mark : marks)
        s << "  " << MediaTimeText::Clock(mark.time_s) << "  "
          << QString(mark.note).replace('\n', ' ').replace('\r', ' ') << '\n';
    s << "\nTo check the files, in this folder: sha256sum -c " << ExportNames::kManifestText
      << '\n';
    // sha256sum takes a line as the hash, two spaces and the file's name, and passes over lines of
    // other forms with a warning. The names are relative to the export's folder, so the command
    // has to run there. The manifests are not listed: the text cannot hold its own hash.
    for (const Channel& c : channels_)
        for (const CopyFacts& f : c.files)
            s << f.sha256 << "  " << f.file << '\n';
    s.flush();
    return out.toUtf8();
}
