/*
 * Keeps the newest picture and a running count under one mutex, so engine threads can present
 * while a test thread reads. A size set by the test is stored first and then announced to the
 * engine.
 */
#include "RecordingSink.h"

#include "WmvFixture.h"

QSize RecordingSink::displaySize() const {
    std::lock_guard lock(mutex_);
    return display_size_;
}

void RecordingSink::presentPicture(VideoPicturePtr picture) {
    std::lock_guard lock(mutex_);
    picture_ = std::move(picture);
    ++pictures_;
}

QImage RecordingSink::picture() const {
    std::lock_guard lock(mutex_);
    return picture_ ? picture_->image.copy() : QImage();
}

double RecordingSink::position_s() const {
    std::lock_guard lock(mutex_);
    return picture_ ? picture_->position_s : -1.0;
}

int RecordingSink::pictures() const {
    std::lock_guard lock(mutex_);
    return pictures_;
}

int RecordingSink::frameIndex() const {
    VideoPicturePtr held;
    {
        std::lock_guard lock(mutex_);
        // Holding the picture here lets its pixels be read after the lock is released, without
        // blocking presentPicture().
        held = picture_;
    }
    if (!held)
        return -1;
    const QImage& image = held->image;
    return fixture::frameIndexAt(image.constBits(), static_cast<int>(image.bytesPerLine()), 4,
                                 image.width(), image.height());
}

void RecordingSink::setDisplaySize(QSize size) {
    {
        std::lock_guard lock(mutex_);
        display_size_ = size;
    }
    // Called with the lock released, since a listener asking for displaySize() would lock mutex_
    // again.
    notifySizeChanged();
}
