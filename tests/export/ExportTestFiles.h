// What the export's tests share: numbered recordings of each container family written at test
// time, an export's manifest read back, a file's hash, and a small tmpfs of a test's own.
// Not thread-safe: for one test at a time.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <string>

namespace exporttest {

enum class Kind { Wmv, Mp4, Mp4BFrames, Mkv, Ts };

constexpr int kFps = 25;
// Every recording has a key frame every this many pictures, its first picture at 0.
constexpr int kKeyInterval = 10;

// A numbered recording of duration_s in folder, named after kind; empty on failure (the test
// fails with what went wrong).
std::string MakeRecording(const QString& folder, Kind kind, double duration_s);
const char* NameOf(Kind kind);

QJsonObject ReadManifest(const QString& folder);
QString Sha256Of(const QString& path);
QByteArray ReadAll(const QString& path);

// Every entry of folder, hidden ones too, without . and ..
QStringList EntriesOf(const QString& folder);

// A tmpfs of size mounted over path for the object's life; mounted() tells whether it could be
// (it takes root, or the right to mount).
class SmallDisk {
public:
    SmallDisk(const QString& path, const char* size);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }

private:
    QByteArray path_;
    bool mounted_ = false;
};

} // namespace exporttest
