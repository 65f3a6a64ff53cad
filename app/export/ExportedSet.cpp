#include "ExportedSet.h"

#include "BoundedFile.h"
#include "ExportManifest.h"
#include "ExportNames.h"
#include "LogSafeText.h"
#include "Logger.h"
#include "SetMemory.h"
#include "ZipArchive.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <map>

namespace {

std::optional<QByteArray> FromZip(const QString& path) {
    ZipArchive archive;
    if (!archive.Open(QFile::encodeName(path).toStdString()).empty())
        return std::nullopt;
    for (std::uint64_t i = 0; i < archive.EntryCount(); ++i) {
        ZipArchive::Entry entry;
        if (!archive.ReadEntry(i, entry).empty() || entry.name != ExportNames::kManifestJson)
            continue;
        if (entry.size_bytes > static_cast<std::uint64_t>(ExportedSet::kMaxManifestBytes))
            return std::nullopt;
        QByteArray bytes;
        if (!archive
                 .Extract(i,
                          [&](const char* data, std::size_t size) {
                              bytes.append(data, static_cast<qsizetype>(size));
                              return true;
                          })
                 .empty())
            return std::nullopt;
        return bytes;
    }
    return std::nullopt;
}

// The last component of a channel's source: its file in the folder, or its entry in the .zip.
QString BareName(const std::string& source) {
    return QFileInfo(QFile::decodeName(source.c_str())).fileName();
}

// How much later than the range's start, on the original's clock, a file's time 0 lies (a
// negative figure: earlier). An edit list or a processed copy puts the range's first picture
// at 0; a kept lead-in puts its key frame there.
std::optional<double> ZeroOf(const QJsonObject& file, double requested_in_s) {
    const double range_first_s = file["range_first_picture"].toObject()["time_s"].toDouble(NAN);
    const double lead_in_s = file["lead_in_s"].toDouble(NAN);
    if (!std::isfinite(range_first_s) || !std::isfinite(lead_in_s) ||
        !std::isfinite(requested_in_s))
        return std::nullopt;
    const bool hidden = file["lead_in_hidden"].toBool() || file["kind"].toString() == "processed";
    return range_first_s - (hidden ? 0.0 : lead_in_s) - requested_in_s;
}

} // namespace

std::optional<QByteArray> ExportedSet::ManifestOf(const QString& set_file) {
    const QFileInfo info(set_file);
    if (info.isDir()) {
        const BoundedFile::Whole file =
            BoundedFile::Read(info.absoluteFilePath() + '/' + ExportNames::kManifestJson,
                              BoundedFile::Links::Refuse, kMaxManifestBytes);
        if (file.status != BoundedFile::Status::Open)
            return std::nullopt;
        return file.bytes;
    }
    if (info.suffix().compare("zip", Qt::CaseInsensitive) == 0)
        return FromZip(set_file);
    return std::nullopt;
}

std::optional<SetState> ExportedSet::StateOf(const QByteArray& json,
                                             const std::vector<ShownChannel>& channels) {
    const QJsonObject manifest = QJsonDocument::fromJson(json).object();
    if (manifest["viewer"].toString() != ExportManifest::kViewer)
        return std::nullopt;
    const QJsonObject range = manifest["range"].toObject();
    const double in_s = range["in_s"].toDouble(NAN);
    const double out_s = range["out_s"].toDouble(NAN);
    if (!std::isfinite(in_s) || !std::isfinite(out_s) || out_s < in_s)
        return std::nullopt;

    // Each file's time 0 against the range's start, by its name.
    std::map<QString, double> zero_of;
    for (const QJsonValue& channel : manifest["channels"].toArray()) {
        const double requested_in_s = channel["requested_in_s"].toDouble(NAN);
        for (const QJsonValue& file : channel["files"].toArray())
            if (const std::optional<double> zero = ZeroOf(file.toObject(), requested_in_s))
                zero_of[file["file"].toString()] = *zero;
    }

    // A channel shown at offset zero - requested in shows at grid time g what the original showed
    // at the range's start plus g, less the grid's origin (its lowest offset, when below 0),
    // rounded as offsets are remembered, to the millisecond.
    SetState state;
    bool named = false;
    double origin_s = 0.0;
    for (const ShownChannel& channel : channels) {
        const auto found = zero_of.find(BareName(channel.source));
        if (found == zero_of.end())
            continue;
        named = true;
        const std::int64_t offset_ms = std::llround(found->second * 1000.0);
        state.SetOffsetMs(channel.name, offset_ms);
        origin_s = std::min(origin_s, static_cast<double>(offset_ms) / 1000.0);
    }
    if (!named)
        return std::nullopt;
    // Times of the range go onto the export's clock as their distance from the in point, less
    // the origin: the in point is then the very grid time at which the channel that starts last
    // starts, so that it shows its first picture there rather than black.
    const auto onto_export = [&](double time_s) { return (time_s - in_s) - origin_s; };
    for (const QJsonValue& mark : manifest["marks"].toArray()) {
        const double time_s = mark["time_s"].toDouble(NAN);
        if (std::isfinite(time_s))
            state.marks.Add(onto_export(time_s), mark["note"].toString());
    }
    state.in_out = {onto_export(in_s), onto_export(out_s)};
    return state;
}

bool ExportedSet::Recognise(const QString& set_file, const ShownChannels& channels,
                            SetMemory& memory) {
    const std::optional<QByteArray> manifest = ManifestOf(set_file);
    if (!manifest)
        return false;
    const std::optional<SetState> state = StateOf(*manifest, channels.All());
    if (!state || !memory.Seed(*state))
        return false;
    LogText(LogSafeText(
        QString("Opened %1 as the export it is: its channels' offsets, %2 marks and its range")
            .arg(set_file)
            .arg(state->marks.Size())
            .toStdString()));
    return true;
}
