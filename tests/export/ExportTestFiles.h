// What the export's tests share: numbered recordings of each container family written at test
// time, a channel of them as the grid would export it, an export's manifest read back and a
// file's hash.
// Not thread-safe: for one test at a time.
#pragma once

#include "ExportRequest.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <string>
#include <vector>

namespace exporttest {

enum class Kind { Wmv, Mp4, Mp4BFrames, Mkv, Ts };

constexpr int kFps = 25;
// Every recording has a key frame every this many pictures, its first picture at 0.
constexpr int kKeyInterval = 10;

// A numbered recording of duration_s in folder, named after kind; empty on failure (the test
// fails with what went wrong).
std::string MakeRecording(const QString& folder, Kind kind, double duration_s);
const char* NameOf(Kind kind);

// The channel of file as the grid exports it: named name, its time 0 at start_s on the grid's
// clock (also its offset), its first picture and frame rate as the probe measures them.
ExportChannel ChannelOf(const std::string& file, const QString& name, double start_s);
// A native export of channels from in_s to out_s on the grid's clock into folder, of a set
// called "evidence" whose file is set_file.
ExportRequest RequestOf(std::vector<ExportChannel> channels, const QString& set_file, double in_s,
                        double out_s, const QString& folder);

QJsonObject ReadManifest(const QString& folder);
QString Sha256Of(const QString& path);
QByteArray ReadAll(const QString& path);

// Every entry of folder, hidden ones too, without . and ..
QStringList EntriesOf(const QString& folder);

} // namespace exporttest
