/*
 * Sets and calls the listener under one mutex, so unsetting it waits out a running call.
 */
#include "VideoSink.h"

void VideoSink::setSizeListener(std::function<void()> listener) {
    std::lock_guard lock(listener_mutex_);
    size_listener_ = std::move(listener);
}

void VideoSink::notifySizeChanged() {
    std::lock_guard lock(listener_mutex_);
    if (size_listener_)
        size_listener_();
}
