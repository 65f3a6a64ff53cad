/*
 * Writes generated clips into one temporary folder, decodes files independently of the player to
 * give tests a reference, and drives a player through waits on its state and its sink. Clips and
 * scratch folders share that folder and are told apart by name and by a running number. A failure
 * comes back as an empty path, an empty list or false, so callers have to check the result.
 */
#include "PlayerTestSupport.h"

#include "FfmpegPtr.h"
#include "MediaInput.h"
#include "MediaTime.h"

#include <QDir>
#include <QFile>
#include <cctype>
#include <map>

namespace playertest {

namespace {
// Created on first use and removed with its contents when the static is destroyed at program exit.
QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}
} // namespace

// The name alone is the key: a later call with the same name gets the first file whatever its
// spec, so different specs need different names. A failed write is not remembered, and the next
// call tries again.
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

// "MJPEG in AVI" becomes "MJPEGinAVI"; names that differ only in spaces or punctuation come out
// equal.
std::string caseName(const char* what) {
    std::string name;
    for (const char* c = what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

int threadsNamed(const QString& name) {
    int count = 0;
    for (const QString& task :
         QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QString("/proc/self/task/%1/comm").arg(task));
        // A thread that ends after the listing fails to open and counts as 0. The kernel ends the
        // name with a newline, hence the trim, and keeps at most 15 characters of it.
        count += comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name;
    }
    return count;
}

std::vector<DecodedPicture> decodedPictures(const std::string& path) {
    MediaInput input;
    MediaInput::Stream stream;
    if (!input.open(path).empty())
        return {};
    const int index = input.bestStream(AVMEDIA_TYPE_VIDEO);
    if (index < 0 || !input.openDecoder(index, stream).empty())
        return {};
    std::vector<DecodedPicture> pictures;
    auto packet = ffmpeg::makePacket();
    auto frame = ffmpeg::makeFrame();
    const auto receive = [&] {
        // One packet may yield no picture or several, so this reads until the decoder has no more
        // to give.
        while (avcodec_receive_frame(stream.codec.get(), frame.get()) == 0) {
            const std::int64_t ts = ffmpeg::timestampOf(*frame);
            if (ts != AV_NOPTS_VALUE)
                pictures.push_back({ffmpeg::secondsOf(ts, stream.time_base, input.start_s()),
                                    fixture::frameIndexAt(frame->data[0], frame->linesize[0], 1,
                                                          frame->width, frame->height)});
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input.context(), packet.get()) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(stream.codec.get(), packet.get());
            receive();
        }
        av_packet_unref(packet.get());
    }
    // A null packet starts the drain: pictures the decoder still holds back for reordering come
    // out only now.
    avcodec_send_packet(stream.codec.get(), nullptr);
    receive();
    return pictures;
}

TestPlayer::TestPlayer(QSize display_size) : sink(display_size) {
    player.setAutoStart(false);
    player.setVideoSink(&sink);
    QObject::connect(&player, &MediaPlayer::playStateChanged,
                     [this](PlayState state) { states.push_back(state); });
}

TestPlayer::~TestPlayer() {
    // Closes while all members still exist: states is declared last and destroyed first, yet the
    // connected lambda writes to it.
    player.close();
}

bool TestPlayer::open(const QString& path) {
    player.setURL(path);
    // True means only that the state has left Transitioning; the caller checks which state it
    // reached.
    return waitFor([this] { return player.playState() != PlayState::Transitioning; });
}

bool TestPlayer::waitForState(PlayState state, int timeout_ms) {
    return waitFor([this, state] { return player.playState() == state; }, timeout_ms);
}

bool TestPlayer::waitForPictureIndex(int index, int timeout_ms) {
    return waitFor([this, index] { return sink.frameIndex() == index; }, timeout_ms);
}

} // namespace playertest
