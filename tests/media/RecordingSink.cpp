#include "RecordingSink.h"

#include "WmvFixture.h"

QSize RecordingSink::displaySize() const {
    std::lock_guard lock(mutex_);
    return display_size_;
}

void RecordingSink::presentPicture(const QImage& picture, double position_s) {
    std::lock_guard lock(mutex_);
    picture_ = picture;
    position_s_ = position_s;
    ++pictures_;
}

QImage RecordingSink::picture() const {
    std::lock_guard lock(mutex_);
    return picture_;
}

double RecordingSink::position_s() const {
    std::lock_guard lock(mutex_);
    return position_s_;
}

int RecordingSink::pictures() const {
    std::lock_guard lock(mutex_);
    return pictures_;
}

int RecordingSink::frameIndex() const {
    const QImage image = picture();
    if (image.isNull())
        return -1;
    return fixture::frameIndexAt(image.constBits(), static_cast<int>(image.bytesPerLine()), 4,
                                 image.width(), image.height());
}

void RecordingSink::setDisplaySize(QSize size) {
    std::lock_guard lock(mutex_);
    display_size_ = size;
}
