/*
 * Paints a button from three faces (normal, pressed, hover) with an optional picture and caption
 * on top, and moves it with its parent by its anchors. Mouse, focus and enabled events change a
 * few flags and ask for a repaint; paintEvent then derives the face from the flags by FaceIndex,
 * finds its image by FaceImage and draws into a buffer before the screen. Faces loaded from
 * resources take precedence over the assigned components. An event filter on the parent, kept up
 * to date by WatchParent, applies the anchors.
 */
#include "TQrPNGButton.h"

#include "ResourceImages.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

namespace {

const QColor kDisabledCaption(128, 128, 128);

// The caption as it reads once each "&" prefix is taken out ("&&" stands for one "&").
QString WithoutPrefixes(const QString& caption) {
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Skips the "&" and takes the next character as it is, so "Save && E&xit" reads "Save &
        // Exit". A lone "&" at the very end has nothing to prefix and is kept.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        shown += caption[i];
    }
    return shown;
}

// Width of the widest line, by the font's advances.
int CaptionWidth(const QFontMetrics& metrics, const QString& caption) {
    int widest = 0;
    for (const QString& line : WithoutPrefixes(caption).split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

} // namespace

TQrPNGButton::TQrPNGButton(QWidget* owner) : QAbstractButton(owner) {
    color_ = QApplication::palette().color(QPalette::Base);
    resize(30, 30);
    // The whole face is painted every time; nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive just while a button is held, and hover_ could not
    // follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // clicked also fires for the keyboard and for click(), so OnClick covers those too; OnClick2
    // comes from the mouse release alone.
    connect(this, &QAbstractButton::clicked, this, [this] { emit OnClick(this); });
}

void TQrPNGButton::SetColor(const QColor& value) {
    color_ = value;
    update();
}

// The constructor installs no filter on the parent, so this call is what starts the watch for a
// parent given there.
void TQrPNGButton::SetAnchors(TAnchors value) {
    anchors_ = value;
    WatchParent();
}

void TQrPNGButton::SetCaption(const QString& value) {
    caption_ = value;
    update();
}

// NoFocus also stops a mouse click from giving the button the focus.
void TQrPNGButton::SetTabStop(bool value) {
    setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus);
}

// A lasting state apart from pressed_: the mouse handlers never change it, and FaceIndex lets it
// override them.
void TQrPNGButton::SetDown(bool value) {
    down_ = value;
    update();
}

void TQrPNGButton::SetDrawFocusRect(bool value) {
    draw_focus_rect_ = value;
    update();
}

void TQrPNGButton::SetInterpretPrefix(bool value) {
    interpret_prefix_ = value;
    update();
}

// The component is read at each paint, not copied. A later change of its image shows at the next
// repaint, as the component notifies no one.
void TQrPNGButton::SetImgNormal(TPNGComponent* component) {
    img_normal_ = component;
    update();
}

void TQrPNGButton::SetImgClick(TPNGComponent* component) {
    img_click_ = component;
    update();
}

void TQrPNGButton::SetImgOver(TPNGComponent* component) {
    img_over_ = component;
    update();
}

void TQrPNGButton::SetImgAt(const QImage& picture) {
    img_at_ = picture;
    update();
}

void TQrPNGButton::SetImageWidthAdjust(bool value) {
    image_width_adjust_ = value;
    update();
}

// Loads the faces from consecutive identifiers: 100 reads :/rcdata/100 (normal), 101 (pressed) and
// 102 (hover). Setting the value already held does nothing, so it does not retry a failed load. 0
// empties the slots, and FaceImage goes back to the components.
void TQrPNGButton::SetLoadFromResource(int value) {
    if (value == load_from_resource_)
        return;
    load_from_resource_ = value;
    if (value == 0) {
        for (auto& image : resource_images_)
            image.reset();
        return;
    }
    // Every slot is filled with a null image first. After a failed load the remaining slots are
    // thus still taken, and their faces show the plain background instead of a component's image.
    // The message box runs an event loop, so painting can happen while loading is halfway.
    for (auto& image : resource_images_)
        image.emplace();
    for (std::size_t j = 0; j < resource_images_.size(); ++j) {
        QImage loaded;
        // 64-bit arithmetic: identifiers near the top of the range must not wrap around.
        if (!loaded.load(ResourceImagePath(static_cast<qint64>(value) + static_cast<qint64>(j)),
                         "PNG")) {
            ShowResourceError(QStringLiteral("Failed to load images from resource."));
            break;
        }
        resource_images_[j] = loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    update();
}

void TQrPNGButton::ShowResourceError(const QString& message) {
    QMessageBox::information(window(), QGuiApplication::applicationDisplayName(), message);
}

// Returns 0 for normal, 1 for pressed and 2 for hover. A press dragged off the button shows the
// normal face, and the pressed one again once the pointer returns.
int TQrPNGButton::FaceIndex() const {
    if (down_)
        return 1;
    if (pressed_)
        return hover_ ? 1 : 0;
    return hover_ ? 2 : 0;
}

const QImage* TQrPNGButton::FaceImage(int index) const {
    const auto& resource = resource_images_[static_cast<std::size_t>(index)];
    if (resource)
        return &*resource;
    const TPNGComponent* component = index == 0   ? img_normal_.data()
                                     : index == 1 ? img_click_.data()
                                                  : img_over_.data();
    return component ? &component->Image() : nullptr;
}

void TQrPNGButton::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    // The buffer is kept until the size or the screen's scale changes. A 30x30 button at ratio 2
    // gets 60x60 pixels, and the ratio set on the image lets PaintOn go on working in 30x30 units.
    if (buffer_.size() != size() * ratio) {
        buffer_ = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        buffer_.setDevicePixelRatio(ratio);
    }
    {
        // The block ends this painter before the buffer is drawn.
        QPainter painter(&buffer_);
        PaintOn(painter);
    }
    QPainter(this).drawImage(0, 0, buffer_);
}

void TQrPNGButton::PaintOn(QPainter& painter) {
    const int w = width();
    const int h = height();
    // Must cover the whole button: Qt erases nothing under an opaque widget, and the reused buffer
    // still holds the previous painting.
    painter.fillRect(rect(), color_);
    const int face = FaceIndex();
    if (const QImage* image = FaceImage(face); image && !image->isNull()) {
        if (image_width_adjust_)
            DrawFittedFace(painter, *image);
        else
            painter.drawImage(0, 0, *image);
    }
    if (draw_focus_rect_ && hasFocus())
        DrawFocusFrame(painter);

    // The pressed face shifts picture and caption one pixel right and down.
    const int offset = face == 1 ? 1 : 0;
    QColor caption_colour = palette().color(QPalette::ButtonText);
    if (!isEnabled())
        caption_colour = kDisabledCaption;
    // Comes after the disabled colour and so wins over it: a disabled button held down by SetDown
    // keeps down_color_.
    if (face == 1)
        caption_colour = down_color_;
    painter.setFont(font());
    painter.setPen(caption_colour);
    const QFontMetrics metrics(font());
    // Measured as drawn with prefixes, whatever InterpretPrefix says: "&" takes no room.
    const int caption_width = CaptionWidth(metrics, caption_);
    const bool has_picture = !img_at_.isNull();
    const int content_width = caption_width + (has_picture ? img_at_.width() + kPictureGap : 0);
    // Picture and caption are centred as one block: a 40 pixel caption alone on a button 100 wide
    // starts at 30, or at 31 when pressed.
    int x = (w - content_width) / 2 + offset;
    if (has_picture) {
        painter.drawImage(x, (h - img_at_.height()) / 2 + offset, img_at_);
        x += img_at_.width() + kPictureGap;
    }
    const int y = (h - metrics.height()) / 2 + offset;
    const int flags = Qt::AlignLeft | Qt::AlignTop | (interpret_prefix_ ? Qt::TextShowMnemonic : 0);
    painter.drawText(QRect(x, y, w - x, h - y), flags, caption_);
}

// Fits the face to the button's width without scaling, keeping both end caps intact. With caps of
// 15, a 40 wide face on a 60 wide button gives columns 0-24 at 0, columns 15-34 at 25 and columns
// 25-39 at 45. On a 30 wide button it gives columns 0-14, then 25-39. The height is left as it is.
void TQrPNGButton::DrawFittedFace(QPainter& painter, const QImage& face) const {
    const int w = width();
    const int face_width = face.width();
    const int face_height = face.height();
    // Each piece is drawn through its own clip, given as left, top, right, bottom.
    const auto piece = [&](int at_x, int left, int right) {
        painter.setClipRect(QRect(left, 0, right - left, face_height));
        painter.drawImage(at_x, 0, face);
        // Clipping is switched off again because the focus frame and caption are drawn later with
        // the same painter.
        painter.setClipping(false);
    };
    if (face_width >= w) {
        piece(0, 0, w - kFaceCapWidth);
    } else {
        piece(0, 0, face_width - kFaceCapWidth);
        // Repeat the face from its column 15 on into the gap.
        piece(face_width - 2 * kFaceCapWidth, face_width - kFaceCapWidth, w - kFaceCapWidth);
    }
    piece(w - face_width, w - kFaceCapWidth, w);
}

void TQrPNGButton::DrawFocusFrame(QPainter& painter) const {
    // A dotted frame that inverts what lies beneath, so it shows on any face.
    QPolygon dots;
    const int right = width() - 1;
    const int bottom = height() - 1;
    for (int x = 0; x <= right; x += 2) {
        dots << QPoint(x, 0);
        // On a button one pixel high both edges are the same row; a point inverted twice would
        // vanish.
        if (bottom > 0)
            dots << QPoint(x, bottom);
    }
    // Starts at 2 and stops before the bottom row, as the loop above has already set the corner
    // points.
    for (int y = 2; y < bottom; y += 2) {
        dots << QPoint(0, y);
        if (right > 0)
            dots << QPoint(right, y);
    }
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawPoints(dots);
    painter.restore();
}

void TQrPNGButton::mousePressEvent(QMouseEvent* event) {
    if (isEnabled() && event->button() == Qt::LeftButton) {
        pressed_ = true;
        update();
    }
    QAbstractButton::mousePressEvent(event);
    // The base class ignores buttons other than the left; accepting afterwards keeps such presses
    // from reaching the parent.
    event->accept();
}

void TQrPNGButton::mouseMoveEvent(QMouseEvent* event) {
    TrackPointer(event->position().toPoint());
    QAbstractButton::mouseMoveEvent(event);
    event->accept();
}

void TQrPNGButton::enterEvent(QEnterEvent* event) {
    // The pointer also arrives without moving, for instance when a dialog that blocked the window
    // closes while it rests on the button; it is then as much over the button as after a move.
    TrackPointer(event->position().toPoint());
    QAbstractButton::enterEvent(event);
}

void TQrPNGButton::TrackPointer(QPoint point) {
    if (!isEnabled())
        return;
    // While a button is held, moves arrive from outside the widget too, so receiving one does not
    // prove that the pointer is over it.
    const bool inside =
        point.x() >= 0 && point.x() <= width() && point.y() >= 0 && point.y() <= height();
    if (inside != hover_) {
        hover_ = inside;
        update();
    }
}

void TQrPNGButton::mouseReleaseEvent(QMouseEvent* event) {
    if (isEnabled() && event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        update();
        // Emitted before the base class handles the release, so OnClick2 comes ahead of OnClick.
        // It needs a press that began here and a pointer still over the button.
        if (hover_)
            emit OnClick2(this);
    }
    QAbstractButton::mouseReleaseEvent(event);
    event->accept();
}

void TQrPNGButton::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TQrPNGButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            // A disabled button gets no release, so a press left standing here would still count
            // after it is enabled again.
            pressed_ = false;
            hover_ = false;
        }
        update();
    }
}

void TQrPNGButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    update();
}

void TQrPNGButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    update();
}

void TQrPNGButton::contextMenuEvent(QContextMenuEvent* event) {
    if (!popup_menu_) {
        QAbstractButton::contextMenuEvent(event);
        return;
    }
    // popup() returns at once, without waiting for a choice.
    popup_menu_->popup(event->globalPos());
    event->accept();
}

bool TQrPNGButton::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange)
        WatchParent();
    return QAbstractButton::event(event);
}

bool TQrPNGButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watched_parent_ && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        // The first resize of a widget may carry no valid old size, and then there is no growth to
        // apply.
        if (resize->oldSize().isValid()) {
            const QSize grown = resize->size() - resize->oldSize();
            QRect placed = geometry();
            // If the parent grows from 400 to 450, Right alone moves the button 50 to the right,
            // Left with Right widens it by 50, and without Right it stays. Height follows the same
            // rule with Top and Bottom.
            if (anchors_.testFlag(TAnchor::Right)) {
                if (anchors_.testFlag(TAnchor::Left))
                    placed.setWidth(placed.width() + grown.width());
                else
                    placed.translate(grown.width(), 0);
            }
            if (anchors_.testFlag(TAnchor::Bottom)) {
                if (anchors_.testFlag(TAnchor::Top))
                    placed.setHeight(placed.height() + grown.height());
                else
                    placed.translate(0, grown.height());
            }
            setGeometry(placed);
        }
    }
    return QAbstractButton::eventFilter(watched, event);
}

// Keeps the filter on the current parent alone, so a former parent's resizes no longer move the
// button. Calling it again for the same parent changes nothing.
void TQrPNGButton::WatchParent() {
    QWidget* parent = parentWidget();
    if (watched_parent_ == parent)
        return;
    if (watched_parent_)
        watched_parent_->removeEventFilter(this);
    watched_parent_ = parent;
    if (watched_parent_)
        watched_parent_->installEventFilter(this);
}
