#include "VideoWidget.h"

#include "PresentationPass.h"
#include "RepaintCoalescer.h"

#include <QPaintEvent>
#include <QPainter>

VideoWidget::VideoWidget(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted each time: Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    RepaintCoalescer::instance(); // made here, on the UI thread, before any engine asks for it
}

VideoWidget::~VideoWidget() {
    RepaintCoalescer::instance().forget(this);
}

QSize VideoWidget::displaySize() const {
    return QSize(display_width_.load(std::memory_order_relaxed),
                 display_height_.load(std::memory_order_relaxed));
}

void VideoWidget::presentPicture(VideoPicturePtr picture) {
    const std::uint64_t pass = PresentationPass::underway();
    bool frozen = false;
    {
        std::lock_guard lock(mutex_);
        releaseNewestLocked();
        newest_picture_ = std::move(picture);
        newest_pass_ = pass;
        frozen = frozen_;
    }
    if (!frozen)
        RepaintCoalescer::instance().requestRepaint(this, pass);
}

void VideoWidget::clearPicture() {
    {
        std::lock_guard lock(mutex_);
        released_picture_.reset();
        newest_picture_.reset();
        frozen_picture_.reset();
    }
    update();
}

VideoPicturePtr VideoWidget::picture() const {
    const std::uint64_t painted = RepaintCoalescer::instance().paintedPass();
    std::lock_guard lock(mutex_);
    return shownLocked(painted);
}

void VideoWidget::releaseNewestLocked() {
    if (newest_picture_ && newest_pass_ <= PresentationPass::released())
        released_picture_ = std::move(newest_picture_);
}

VideoPicturePtr VideoWidget::shownLocked(std::uint64_t painted_pass) const {
    if (frozen_)
        return frozen_picture_;
    return newest_picture_ && newest_pass_ <= painted_pass ? newest_picture_ : released_picture_;
}

void VideoWidget::setFrozen(bool frozen) {
    const std::uint64_t painted = RepaintCoalescer::instance().paintedPass();
    std::uint64_t pending_pass = 0;
    {
        std::lock_guard lock(mutex_);
        if (frozen_ == frozen)
            return;
        frozen_picture_ = frozen ? shownLocked(painted) : nullptr;
        frozen_ = frozen;
        if (frozen)
            return;
        // The widgets thawed together repaint in the same update pass, right away: their
        // pictures came in passes long released (unless the presenter is handing out the next).
        releaseNewestLocked();
        if (newest_picture_)
            pending_pass = newest_pass_;
    }
    if (pending_pass)
        RepaintCoalescer::instance().requestRepaint(this, pending_pass);
    else
        update();
}

void VideoWidget::setLabel(const QString& name) {
    label_.setName(name);
    if (labels_shown_)
        update();
}

void VideoWidget::setAudible(bool audible) {
    label_.setAudible(audible);
    if (labels_shown_)
        update();
}

void VideoWidget::setLabelsShown(bool shown) {
    if (labels_shown_ == shown)
        return;
    labels_shown_ = shown;
    update();
}

void VideoWidget::resizeEvent(QResizeEvent* event) {
    display_width_.store(width(), std::memory_order_relaxed);
    display_height_.store(height(), std::memory_order_relaxed);
    QWidget::resizeEvent(event);
    notifySizeChanged();
}

void VideoWidget::paintEvent(QPaintEvent* event) {
    const VideoPicturePtr shown = picture();
    QPainter painter(this);
    const bool has_picture = shown && !shown->image.isNull();
    if (has_picture)
        paintPicture(painter, *shown);
    else
        painter.fillRect(event->rect(), Qt::black);
    if (labels_shown_)
        label_.paint(painter, rect(),
                     has_picture ? std::optional<double>(shown->position_s) : std::nullopt);
}

void VideoWidget::paintPicture(QPainter& painter, const VideoPicture& shown) {
    // A picture the engine fitted to this size is shown pixel for pixel, though it may fall a
    // pixel or two short of both sides (its shape and an even height kept): stretching it to
    // touch one would cost a scaled blit of every picture. Until the engine delivers a picture
    // for a new size, the old one is scaled to fit.
    QSize size = shown.image.size();
    if (shown.fitted_to != this->size())
        size.scale(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    // The bars around the picture, as plain rectangles: this runs for every cell and picture.
    const QRect bars[] = {
        QRect(0, 0, width(), target.top()),
        QRect(0, target.bottom() + 1, width(), height() - target.bottom() - 1),
        QRect(0, target.top(), target.left(), target.height()),
        QRect(target.right() + 1, target.top(), width() - target.right() - 1, target.height())};
    for (const QRect& bar : bars)
        if (!bar.isEmpty())
            painter.fillRect(bar, Qt::black);
    if (target.size() == shown.image.size())
        painter.drawImage(target.topLeft(), shown.image);
    else
        painter.drawImage(target, shown.image);
}
