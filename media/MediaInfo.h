// What the engine learnt about a file when it opened it. Plain value type, thread-safe.
#pragma once

#include <QSize>

struct MediaInfo {
    double duration_s = 0.0; // 0 when the file does not say
    QSize video_size;        // as shown, upright; empty when there is no video
    bool has_audio = false;
    int audio_rate_hz = 0;
    int audio_channels = 0;
};
