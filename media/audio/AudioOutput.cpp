#include "AudioOutput.h"

#include "Logger.h"
#include "SoundThread.h"

#include <QMediaDevices>
#include <mutex>
#include <utility>

namespace {

// Whether sound was last known to reach no device. Shared by every player's output, so that the
// loss of the device and its return are logged once, whichever output sees them.
std::mutex absence_mutex;
bool known_absent = false; // guarded by absence_mutex

// Notes that sound reaches no device; true when that is news.
bool noteAbsent() {
    std::lock_guard lock(absence_mutex);
    return !std::exchange(known_absent, true);
}

// Notes that sound reaches a device; true when it was known to reach none.
bool notePresent() {
    std::lock_guard lock(absence_mutex);
    return std::exchange(known_absent, false);
}

} // namespace

QAudioDevice AudioOutput::device() {
    // Asked afresh each time: a sound server may stop or start while the viewer runs.
    return QMediaDevices::defaultAudioOutput();
}

QAudioFormat AudioOutput::format() {
    const QAudioDevice found = device();
    QAudioFormat format;
    if (!found.isNull())
        format = found.preferredFormat();
    if (!format.isValid()) {
        format.setSampleRate(48000);
        format.setChannelCount(2);
        format.setSampleFormat(QAudioFormat::Int16);
    }
    return format;
}

AudioOutput::AudioOutput(std::shared_ptr<AudioRing> ring, PresenceHandler on_presence)
    : ring_(std::move(ring)), on_presence_(std::move(on_presence)) {
    playing_ = open(device(), true);
    QObject::connect(&watch_, &QTimer::timeout, [this] { watch(); });
    watch_.start(kRetryMs);
}

AudioOutput::~AudioOutput() {
    watch_.stop();
    if (playing_)
        close();
}

bool AudioOutput::open(const QAudioDevice& device, bool first_try) {
    if (device.isNull()) {
        noteAbsent();
        return false;
    }
    QAudio::Error error = QAudio::NoError;
    lost_ = false;
    SoundThread::call([&] {
        sink_ = std::make_unique<QAudioSink>(device, ring_->format());
        sink_->setVolume(volume_);
        // The sound taken but not yet played decides when the next sound is heard. How much the
        // device holds is not a fixed figure: it is filled in blocks of its own choosing, and its
        // buffer size counted as the delay put the sound up to a block and more ahead of its
        // pictures.
        ring_->setPlayedSource(
            [sink = sink_.get()] { return static_cast<double>(sink->processedUSecs()) / 1e6; });
        // A device whose sound server goes away stops with an error.
        QObject::connect(sink_.get(), &QAudioSink::stateChanged, sink_.get(),
                         [this, sink = sink_.get()](QAudio::State state) {
                             if (state == QAudio::StoppedState && sink->error() != QAudio::NoError)
                                 lost_ = true;
                         });
        sink_->start(ring_.get());
        error = sink_->error();
        if (error != QAudio::NoError) {
            ring_->setPlayedSource({});
            sink_.reset();
        }
    });
    if (error == QAudio::NoError) {
        if (notePresent())
            LogMessage("Sound device found: %s", device.description().toLocal8Bit().constData());
        return true;
    }
    // A device tried again while it is gone fails each time: that is said once.
    if (noteAbsent() && first_try)
        LogMessage("Audio output could not start (error %d): playing silently",
                   static_cast<int>(error));
    return false;
}

void AudioOutput::setVolume(double volume) {
    volume_ = volume;
    if (playing_)
        SoundThread::call([this] { sink_->setVolume(volume_); });
}

void AudioOutput::close() {
    SoundThread::call([this] {
        sink_->stop();
        ring_->setPlayedSource({});
        sink_.reset();
    });
}

void AudioOutput::watch() {
    if (playing_ && lost_.load()) {
        // The sound it was fed is gone with it; the clock goes on.
        close();
        playing_ = false;
        if (noteAbsent())
            LogMessage("Sound device lost, playing on silently");
        on_presence_(false);
    } else if (!playing_ && open(device(), false)) {
        playing_ = true;
        on_presence_(true);
    }
}
