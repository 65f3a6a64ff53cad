/*
 * Makes the input of an export and reads back its output. MakeRecording writes a file whose path
 * ChannelOf probes into a channel, and RequestOf joins such channels into a request. After the
 * export, ReadManifest and Sha256Of both read through ReadAll. Failures while making or probing a
 * recording are recorded as test failures, and the helpers still return a value, so a caller that
 * cannot go on has to check it.
 */
#include "ExportTestFiles.h"

#include "ExportFootage.h"
#include "MediaProbe.h"
#include "WmvFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace exporttest {

// Mp4 and Mp4BFrames share an extension, so these names are what keeps their files apart in one
// folder. The switch has no default, which lets a compiler warn when a kind is added without a
// name.
const char* NameOf(Kind kind) {
    switch (kind) {
    case Kind::Wmv:
        return "wmv";
    case Kind::Mp4:
        return "mp4";
    case Kind::Mp4BFrames:
        return "mp4_bframes";
    case Kind::Mkv:
        return "mkv";
    case Kind::Ts:
        return "ts";
    }
    return "";
}

std::string MakeRecording(const QString& folder, Kind kind, double duration_s) {
    // Indexed by the value of Kind, so the order must follow the enum: Mkv is 3 and takes ".mkv".
    // A second recording of one kind in the same folder gets the same path.
    static const char* const extensions[] = {".wmv", ".mp4", ".mp4", ".mkv", ".ts"};
    const std::string path = QFile::encodeName(folder).toStdString() + "/" + NameOf(kind) +
                             extensions[static_cast<int>(kind)];
    std::string error;
    if (kind == Kind::Wmv) {
        fixture::WmvSpec spec;
        spec.width = 320;
        spec.height = 240;
        spec.fps = kFps;
        spec.duration_s = duration_s;
        spec.keyframe_interval_frames = kKeyInterval;
        error = fixture::writeWmv(path, spec);
    } else {
        fixture::FootageSpec spec;
        spec.muxer = kind == Kind::Mkv ? "matroska" : kind == Kind::Ts ? "mpegts" : "mp4";
        spec.fps = kFps;
        spec.duration_s = duration_s;
        spec.keyframe_interval_frames = kKeyInterval;
        spec.b_frames = kind == Kind::Mp4BFrames ? 2 : 0;
        error = fixture::writeFootage(path, spec);
    }
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so do not
    // fit a function that returns one.
    EXPECT_EQ(error, "") << path;
    return error.empty() ? path : std::string();
}

ExportChannel ChannelOf(const std::string& file, const QString& name, double start_s) {
    const MediaProbe::Result probe = MediaProbe().Probe(file);
    // A failed probe marks the test as failed but does not stop it; the channel is still filled in
    // and returned.
    EXPECT_TRUE(probe.ok) << probe.error;
    ExportChannel channel;
    channel.file = file;
    channel.name = name;
    channel.source = QFileInfo(QFile::decodeName(file.c_str())).fileName();
    channel.offset_s = start_s;
    channel.start_s = start_s;
    channel.first_picture_s = probe.first_picture_s;
    channel.frame_rate_hz = probe.frame_rate_hz;
    return channel;
}

ExportRequest RequestOf(std::vector<ExportChannel> channels, const QString& set_file, double in_s,
                        double out_s, const QString& folder) {
    ExportRequest request;
    request.set_file = set_file;
    request.set_name = "evidence";
    request.channels = std::move(channels);
    request.in_s = in_s;
    request.out_s = out_s;
    request.folder = folder;
    return request;
}

// A file that cannot be opened reads as empty, just like one without bytes; Sha256Of then gives
// the digest of no bytes.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Text that is not valid JSON gives an empty object, so looking up a key afterwards yields an
// undefined value and a failed comparison, not a crash.
QJsonObject ReadManifest(const QString& folder) {
    return QJsonDocument::fromJson(ReadAll(folder + "/manifest.json")).object();
}

QString Sha256Of(const QString& path) {
    return QString::fromLatin1(
        QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256).toHex());
}

// A folder that does not exist gives an empty list as well.
QStringList EntriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

} // namespace exporttest
