// An engine on a clock the test steps, held unless the test runs its timeline, showing its
// pictures in a recording sink: timing checked frame by frame rather than in windows of wall-clock
// time. Used on the test's main thread; the events it counts come from engine threads.
#pragma once

#include "DecodeLoad.h"
#include "ManualClock.h"
#include "PlaybackEngine.h"
#include "RecordingSink.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct SteppedEngine {
    // Sound is decoded, in 44.1 kHz stereo, when audio_enabled. Engines given one clock step
    // together, as the cells of a grid; given one load, they share it as a grid's players do.
    explicit SteppedEngine(const QString& path, bool audio_enabled = false,
                           std::shared_ptr<ManualClock> shared_clock = nullptr,
                           std::shared_ptr<DecodeLoad> load = nullptr);
    ~SteppedEngine();
    SteppedEngine(const SteppedEngine&) = delete;
    SteppedEngine& operator=(const SteppedEngine&) = delete;

    static QAudioFormat stereo16();

    std::vector<int> stockedSerials();
    // Moves there and waits for the seek's picture.
    bool seek(double position_s);
    // Runs the timeline from the clock's instant.
    void run();
    // Moves the clock on by seconds and waits until the picture at the new position is on show
    // (of a fixture at 25 frames a second); false when it does not come.
    bool step(double seconds);
    // Plays from frame `from` to frame `to` (of a channel of fps frames a second) a frame per
    // step of the clock and holds there, as a user who pauses; false when a picture did not come.
    bool playAndPause(int from, int to, int fps);
    // Steps through frames to position_s, as a paused grid does; the step's serial.
    int startStep(double position_s);
    // Likewise, and waits for the step's picture: its frame index (see fixture::writeWmv), -1
    // when none came.
    int stepTo(double position_s);
    std::int64_t decoded() const { return engine.statistics().video_frames_decoded; }

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<Timeline> timeline = std::make_shared<Timeline>();
    std::atomic<bool> opened{false};
    std::atomic<int> shown_serial{-1};
    // Frames the engine had decoded when the latest seek's or step's picture was on show.
    std::atomic<std::int64_t> decoded_when_shown{-1};
    // And the memory the pictures it had stored held, read just after that count.
    std::atomic<std::size_t> stored_bytes_when_shown{0};
    std::mutex stocked_mutex;
    std::vector<int> stocked; // guarded by stocked_mutex
    // Made before the engine, which shows its pictures in it from the first one on.
    RecordingSink sink{QSize(176, 144)};
    PlaybackEngine engine;

private:
    PlaybackEngine::Events events();
};
