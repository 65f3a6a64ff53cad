// Helpers shared by the player tests: generated fixtures in a temporary folder, waiting on the
// event loop, and a player wired to a recording sink that records its state changes.
// Not thread-safe: used on the test's main thread.
#pragma once

#include "EventLoopWait.h"
#include "MediaPlayer.h"
#include "RecordingSink.h"
#include "WmvFixture.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace playertest {

using testsupport::spin;
using testsupport::waitFor;

// A fixture file written once per spec into a folder that lives as long as the test program.
QString fixturePath(const std::string& name, const fixture::WmvSpec& spec);
// A 176 x 144 channel without sound (its pictures then start at 0).
fixture::WmvSpec silentQcif(int fps, double duration_s, int keyframe_interval_frames);
// A fresh temporary folder for files a test changes.
QString scratchFolder();
// The name of a test case said in words: its letters and digits only, as test names take them.
std::string caseName(const char* what);
// How many of the process's threads are named so now (the engine names its own).
int threadsNamed(const QString& name);

// A picture as a plain decode of the whole file gives it: where it lies by FFmpeg's stamps,
// seconds from the file's start, and the index a fixture drew into it (-1 when none reads).
struct DecodedPicture {
    double position_s = 0.0;
    int index = -1;
};
// Every picture with a stamp FFmpeg decodes from the file read from start to end, as the ffmpeg
// program reads it (up to the first read error), in the order the decoder gives them.
std::vector<DecodedPicture> decodedPictures(const std::string& path);

struct TestPlayer {
    explicit TestPlayer(QSize display_size = QSize());
    ~TestPlayer();

    // Opens path with autoStart off and waits until it has left Transitioning.
    bool open(const QString& path);
    bool waitForState(PlayState state, int timeout_ms = 5000);
    bool waitForPictureIndex(int index, int timeout_ms = 5000);

    RecordingSink sink;
    MediaPlayer player;
    std::vector<PlayState> states;
};

} // namespace playertest
