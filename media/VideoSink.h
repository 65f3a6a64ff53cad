// Where a player's pictures go: the cell widget on screen, or a recording sink in tests.
// Both functions are called on engine threads, so implementations must be thread-safe.
#pragma once

#include <QImage>
#include <QSize>

class VideoSink {
public:
    virtual ~VideoSink() = default;

    // Size in pixels the picture is shown at; the engine scales each picture to fit inside it,
    // keeping its aspect. An empty size asks for the picture's own size.
    virtual QSize displaySize() const = 0;

    // A new picture (Format_RGB32, already scaled), at position_s of the media. Must return
    // quickly and must not call back into the player. The engine reuses the picture's buffer once
    // the sink has dropped every copy of it.
    virtual void presentPicture(const QImage& picture, double position_s) = 0;
};
