#include "VideoWidget.h"

#include "PresentationPass.h"
#include "RepaintCoalescer.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace {
// One notch of the wheel zooms by the square root of two: 1x to 8x in six notches.
constexpr double kZoomPerNotch = 1.4142135623730951;
constexpr double kNotchDelta = 120.0;
} // namespace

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
    if (no_picture_)
        return nullptr;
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

void VideoWidget::setNoPicture(bool none) {
    bool frozen = false;
    {
        std::lock_guard lock(mutex_);
        if (no_picture_ == none)
            return;
        no_picture_ = none;
        frozen = frozen_;
    }
    if (!frozen)
        update();
}

void VideoWidget::setLabelOffset(double offset_s) {
    if (label_.offset() == offset_s)
        return;
    label_.setOffset(offset_s);
    if (labels_shown_)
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

void VideoWidget::setCounted(bool counted) {
    label_.setCounted(counted);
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
    view_.setViewSize(size());
    QWidget::resizeEvent(event);
    updateDisplaySize();
}

void VideoWidget::setSourceSize(QSize size) {
    if (size == source_size_)
        return;
    source_size_ = size;
    view_.setPictureShape(size);
    updateDisplaySize();
}

void VideoWidget::zoomAt(double zoom, QPointF anchor) {
    view_.setViewSize(size()); // a widget not shown yet has had no resize event
    view_.zoomAt(zoom, anchor);
    updateDisplaySize();
    update();
}

void VideoWidget::zoomOn(double zoom, QPointF centre) {
    view_.setViewSize(size());
    view_.zoomOn(zoom, centre);
    updateDisplaySize();
    update();
}

void VideoWidget::resetZoom() {
    drag_from_.reset();
    if (!view_.zoomed())
        return;
    view_.reset();
    updateDisplaySize();
    update();
}

void VideoWidget::updateDisplaySize() {
    QSize wanted = size();
    if (view_.zoomed()) {
        wanted = QSize(static_cast<int>(std::lround(width() * view_.zoom())),
                       static_cast<int>(std::lround(height() * view_.zoom())));
        if (source_size_.isEmpty())
            wanted = size();
        else if (source_size_.scaled(wanted, Qt::KeepAspectRatio).width() >= source_size_.width())
            wanted = source_size_;
    }
    const int old_width = display_width_.exchange(wanted.width(), std::memory_order_relaxed);
    const int old_height = display_height_.exchange(wanted.height(), std::memory_order_relaxed);
    if (old_width != wanted.width() || old_height != wanted.height())
        notifySizeChanged();
}

void VideoWidget::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier) || event->angleDelta().y() == 0) {
        event->ignore();
        return;
    }
    const double notches = event->angleDelta().y() / kNotchDelta;
    const double before = view_.zoom();
    zoomAt(before * std::pow(kZoomPerNotch, notches), event->position());
    if (view_.zoom() != before)
        emit zoomChanged(view_.zoom());
    event->accept();
}

void VideoWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && view_.zoomed()) {
        resetZoom();
        emit zoomChanged(view_.zoom());
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && view_.zoomed()) {
        drag_from_ = event->position();
        event->accept();
        return;
    }
    event->ignore();
}

void VideoWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!drag_from_) {
        event->ignore();
        return;
    }
    view_.panBy(event->position() - *drag_from_);
    drag_from_ = event->position();
    update();
    event->accept();
}

void VideoWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && drag_from_) {
        drag_from_.reset();
        event->accept();
        return;
    }
    event->ignore();
}

void VideoWidget::paintEvent(QPaintEvent* event) {
    const VideoPicturePtr shown = picture();
    QPainter painter(this);
    const bool has_picture = shown && !shown->image.isNull();
    if (has_picture && view_.zoomed())
        paintZoomed(painter, *shown);
    else if (has_picture)
        paintPicture(painter, *shown);
    else
        painter.fillRect(event->rect(), Qt::black);
    // A cell without a picture of now still says whose it is: black alone would say nothing.
    if (labels_shown_ || !has_picture)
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
    paintBars(painter, target);
    if (target.size() == shown.image.size())
        painter.drawImage(target.topLeft(), shown.image);
    else
        painter.drawImage(target, shown.image);
}

void VideoWidget::paintZoomed(QPainter& painter, const VideoPicture& shown) {
    view_.setViewSize(size());
    view_.setPictureShape(shown.image.size());
    const QRectF whole = view_.pictureRect();
    const QRectF visible = whole.intersected(QRectF(rect()));
    paintBars(painter, visible.toAlignedRect());
    if (visible.isEmpty())
        return;
    // No smoothing: a picture enlarged beyond the frame's own pixels shows them as blocks.
    const double sx = shown.image.width() / whole.width();
    const double sy = shown.image.height() / whole.height();
    const QRectF source((visible.left() - whole.left()) * sx, (visible.top() - whole.top()) * sy,
                        visible.width() * sx, visible.height() * sy);
    painter.drawImage(visible, shown.image, source);
}

void VideoWidget::paintBars(QPainter& painter, const QRect& target) {
    const QRect bars[] = {
        QRect(0, 0, width(), target.top()),
        QRect(0, target.bottom() + 1, width(), height() - target.bottom() - 1),
        QRect(0, target.top(), target.left(), target.height()),
        QRect(target.right() + 1, target.top(), width() - target.right() - 1, target.height())};
    for (const QRect& bar : bars)
        if (!bar.isEmpty())
            painter.fillRect(bar, Qt::black);
}
