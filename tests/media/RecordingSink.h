// A display-free VideoSink for tests: keeps the latest picture, counts pictures and reads back the
// frame index a generated fixture drew into it. Thread-safe.
#pragma once

#include "VideoSink.h"

#include <mutex>

class RecordingSink : public VideoSink {
public:
    explicit RecordingSink(QSize display_size = QSize()) : display_size_(display_size) {}

    QSize displaySize() const override;
    void presentPicture(VideoPicturePtr picture) override;

    // A copy of the latest picture's image, safe to keep.
    QImage picture() const;
    double position_s() const;
    int pictures() const;
    // Index drawn into the latest picture by fixture::writeWmv; -1 with no picture.
    int frameIndex() const;
    // As a widget's resize: the engine is told.
    void setDisplaySize(QSize size);

private:
    mutable std::mutex mutex_;
    QSize display_size_;      // guarded by mutex_
    VideoPicturePtr picture_; // guarded by mutex_
    int pictures_ = 0;        // guarded by mutex_
};
