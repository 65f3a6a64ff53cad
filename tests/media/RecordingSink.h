// A display-free VideoSink for tests: keeps the latest picture, counts pictures and reads back the
// frame index a generated fixture drew into it. Thread-safe.
#pragma once

#include "VideoSink.h"

#include <QImage>
#include <mutex>

class RecordingSink : public VideoSink {
public:
    explicit RecordingSink(QSize display_size = QSize()) : display_size_(display_size) {}

    QSize displaySize() const override;
    void presentPicture(const QImage& picture, double position_s) override;

    QImage picture() const;
    double position_s() const;
    int pictures() const;
    // Index drawn into the latest picture by fixture::writeWmv; -1 with no picture.
    int frameIndex() const;
    void setDisplaySize(QSize size);

private:
    mutable std::mutex mutex_;
    QSize display_size_;       // guarded by mutex_
    QImage picture_;           // guarded by mutex_
    double position_s_ = -1.0; // guarded by mutex_
    int pictures_ = 0;         // guarded by mutex_
};
