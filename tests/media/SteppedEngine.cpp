/*
 * Drives a playback engine from a manual clock, so that a test decides when time passes. Each move
 * changes the timeline or the clock first and tells the engine afterwards, then most of them wait
 * for the picture. Engine events report back through atomics and a locked list, which the waits
 * and the test read.
 */
#include "SteppedEngine.h"

#include "EventLoopWait.h"

SteppedEngine::SteppedEngine(const QString& path, bool audio_enabled,
                             std::shared_ptr<ManualClock> shared_clock,
                             std::shared_ptr<DecodeLoad> load)
    : clock(shared_clock ? std::move(shared_clock) : std::make_shared<ManualClock>()),
      engine(path.toStdString(), timeline, stereo16(), audio_enabled, events(), &sink, clock,
             std::move(load)) {}

SteppedEngine::~SteppedEngine() {
    // The engine is declared last and so destroyed first, while the sink and the fields its events
    // write still exist.
    engine.setVideoSink(nullptr);
}

QAudioFormat SteppedEngine::stereo16() {
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

PlaybackEngine::Events SteppedEngine::events() {
    PlaybackEngine::Events result;
    result.opened = [this](const MediaInfo&) { opened = true; };
    result.failed = [](const std::string&) {};
    result.ended = [](int) {};
    result.position_shown = [this](int serial) {
        // The counts are written before the serial: a test that sees the serial it waits for then
        // also reads the counts that belong to it.
        decoded_when_shown = decoded();
        stored_bytes_when_shown = engine.storedBytes();
        shown_serial = serial;
    };
    result.stocked = [this](int serial) {
        std::lock_guard lock(stocked_mutex);
        stocked.push_back(serial);
    };
    return result;
}

std::vector<int> SteppedEngine::stockedSerials() {
    std::lock_guard lock(stocked_mutex);
    return stocked;
}

bool SteppedEngine::seek(double position_s) {
    timeline->moveTo(position_s, clock->now());
    const int serial = engine.seek(position_s);
    return testsupport::waitFor([&] { return shown_serial.load() == serial; });
}

void SteppedEngine::run() {
    timeline->run(clock->now());
    engine.timelineChanged();
}

bool SteppedEngine::step(double seconds) {
    clock->advance(seconds);
    engine.timelineChanged();
    const double position_s = timeline->position_s(clock->now());
    // A picture lasts a frame: the one on show at a position starts at most that long before.
    // The presenter hands a picture over up to a few milliseconds before it is due.
    return testsupport::waitFor([&] {
        const double shown_s = sink.position_s();
        // At 1.02 s the picture of 1.00 s passes and that of 1.04 s does not.
        return shown_s <= position_s + 0.005 && shown_s > position_s - 0.04;
    });
}

// From 50 to 53 at 25 fps: a seek to 2.0 s, three steps of 0.04 s, and a hold at 2.12 s. After a
// failed step the timeline is left running.
bool SteppedEngine::playAndPause(int from, int to, int fps) {
    if (!seek(from / static_cast<double>(fps)))
        return false;
    run();
    for (int frame = from + 1; frame <= to; ++frame)
        if (!step(1.0 / fps))
            return false;
    timeline->hold(clock->now());
    engine.timelineChanged();
    return true;
}

// Returns without waiting, so several engines on one clock can all be started before any is waited
// for.
int SteppedEngine::startStep(double position_s) {
    timeline->moveTo(position_s, clock->now());
    const int serial = engine.step(position_s);
    engine.timelineChanged();
    return serial;
}

int SteppedEngine::stepTo(double position_s) {
    const int serial = startStep(position_s);
    if (!testsupport::waitFor([&] { return shown_serial.load() == serial; }))
        return -1;
    return sink.frameIndex();
}
