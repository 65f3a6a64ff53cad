// Where a player's pictures go: the cell widget on screen, or a recording sink in tests.
// Both functions are called on engine threads, so implementations must be thread-safe.
#pragma once

#include "VideoPicture.h"

#include <QSize>
#include <functional>
#include <mutex>

class VideoSink {
public:
    virtual ~VideoSink() = default;

    // Size in pixels the picture is shown at; the engine scales each picture to fit inside it,
    // keeping its aspect. An empty size asks for the picture's own size.
    virtual QSize displaySize() const = 0;

    // A new picture. Must return quickly and must not call back into the player. Holding on to
    // the picture keeps its buffer from being reused.
    virtual void presentPicture(VideoPicturePtr picture) = 0;

    // Set by the engine showing into this sink (null to unset): called after displaySize()
    // changed, so a held picture can be shown again at the new size. Thread-safe.
    void setSizeListener(std::function<void()> listener);

protected:
    // For implementations: their display size has just changed.
    void notifySizeChanged();

private:
    std::mutex listener_mutex_;
    std::function<void()> size_listener_; // guarded by listener_mutex_; called while holding it
};
