#include "PlayerTestSupport.h"

#include <QDir>
#include <map>

namespace playertest {

namespace {
QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}
} // namespace

QString fixturePath(const std::string& name, const fixture::WmvSpec& spec) {
    static std::map<std::string, QString> written;
    if (auto it = written.find(name); it != written.end())
        return it->second;
    const QString path =
        folder().filePath(QString::fromStdString(name) + (spec.b_frames ? ".mkv" : ".wmv"));
    const std::string error = fixture::writeWmv(path.toStdString(), spec);
    if (!error.empty())
        return {};
    written.emplace(name, path);
    return path;
}

fixture::WmvSpec silentQcif(int fps, double duration_s, int keyframe_interval_frames) {
    fixture::WmvSpec spec;
    spec.width = 176;
    spec.height = 144;
    spec.fps = fps;
    spec.duration_s = duration_s;
    spec.keyframe_interval_frames = keyframe_interval_frames;
    spec.audio = false;
    return spec;
}

QString scratchFolder() {
    static int count = 0;
    const QString path = folder().filePath(QString("scratch%1").arg(++count));
    QDir().mkpath(path);
    return path;
}

TestPlayer::TestPlayer(QSize display_size) : sink(display_size) {
    player.setAutoStart(false);
    player.setVideoSink(&sink);
    QObject::connect(&player, &MediaPlayer::playStateChanged,
                     [this](PlayState state) { states.push_back(state); });
}

TestPlayer::~TestPlayer() {
    player.close();
}

bool TestPlayer::open(const QString& path) {
    player.setURL(path);
    return waitFor([this] { return player.playState() != PlayState::Transitioning; });
}

bool TestPlayer::waitForState(PlayState state, int timeout_ms) {
    return waitFor([this, state] { return player.playState() == state; }, timeout_ms);
}

bool TestPlayer::waitForPictureIndex(int index, int timeout_ms) {
    return waitFor([this, index] { return sink.frameIndex() == index; }, timeout_ms);
}

} // namespace playertest
