// A push button drawn from PNG faces (normal, pressed, hover) with an optional picture and a
// centred caption, raising OnClick2 only for a completed left click. UI thread only.
#pragma once

#include "TPNGComponent.h"

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <array>
#include <optional>

// Which edges of its parent a control keeps its distance to when the parent is resized.
enum class TAnchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };
Q_DECLARE_FLAGS(TAnchors, TAnchor)
Q_DECLARE_OPERATORS_FOR_FLAGS(TAnchors)

class TQrPNGButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_PROPERTY(QColor DownColor READ DownColor WRITE SetDownColor)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(bool DrawFocusRect READ DrawFocusRect WRITE SetDrawFocusRect)
    Q_PROPERTY(bool InterpretPrefix READ InterpretPrefix WRITE SetInterpretPrefix)
    Q_PROPERTY(QImage ImgAt READ ImgAt WRITE SetImgAt)
    Q_PROPERTY(bool ImageWidthAdjust READ ImageWidthAdjust WRITE SetImageWidthAdjust)
    Q_PROPERTY(int LoadFromResource READ LoadFromResource WRITE SetLoadFromResource)

public:
    // Width of the right end of a face that width fitting never stretches.
    static constexpr int kFaceCapWidth = 15;
    static constexpr int kPictureGap = 4;

    explicit TQrPNGButton(QWidget* owner = nullptr);

    QColor Color() const { return color_; }
    void SetColor(const QColor& value);
    QMenu* PopupMenu() const { return popup_menu_; }
    void SetPopupMenu(QMenu* menu) { popup_menu_ = menu; }
    TAnchors Anchors() const { return anchors_; }
    void SetAnchors(TAnchors value);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& value);
    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void SetTabStop(bool value);
    // Kept for dialogs that close on this button; the button itself does not act on them.
    bool Cancel() const { return cancel_; }
    void SetCancel(bool value) { cancel_ = value; }
    int ModalResult() const { return modal_result_; }
    void SetModalResult(int value) { modal_result_ = value; }
    QColor DownColor() const { return down_color_; }
    void SetDownColor(const QColor& value) { down_color_ = value; }
    bool Down() const { return down_; }
    void SetDown(bool value);
    bool DrawFocusRect() const { return draw_focus_rect_; }
    void SetDrawFocusRect(bool value);
    bool InterpretPrefix() const { return interpret_prefix_; }
    void SetInterpretPrefix(bool value);
    TPNGComponent* ImgNormal() const { return img_normal_; }
    void SetImgNormal(TPNGComponent* component);
    TPNGComponent* ImgClick() const { return img_click_; }
    void SetImgClick(TPNGComponent* component);
    TPNGComponent* ImgOver() const { return img_over_; }
    void SetImgOver(TPNGComponent* component);
    QImage ImgAt() const { return img_at_; }
    void SetImgAt(const QImage& picture);
    bool ImageWidthAdjust() const { return image_width_adjust_; }
    void SetImageWidthAdjust(bool value);
    int LoadFromResource() const { return load_from_resource_; }
    // Reads the faces from the images with identifiers value, value + 1 and value + 2
    // (see ResourceImages.h); 0 returns to the image components.
    void SetLoadFromResource(int value);

    // 0 normal, 1 pressed, 2 hover: the face the next paint shows.
    int FaceIndex() const;
    bool Hovered() const { return hover_; }
    bool Pressed() const { return pressed_; }

signals:
    void OnClick(TQrPNGButton* Sender);
    void OnClick2(TQrPNGButton* Sender);

protected:
    // Tells the user that resource faces could not be read; a modal information box.
    virtual void ShowResourceError(const QString& message);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QImage* FaceImage(int index) const;
    void PaintOn(QPainter& painter);
    void DrawFittedFace(QPainter& painter, const QImage& face) const;
    void DrawFocusFrame(QPainter& painter) const;
    void WatchParent();
    // Hover follows where the pointer is: over the button, edges included.
    void TrackPointer(QPoint point);

    QString caption_;
    bool hover_ = false;   // the pointer is over the button
    bool pressed_ = false; // the left button went down here and is not yet released
    QImage img_at_;
    QImage buffer_; // off-screen surface, reused while the size stays
    QPointer<TPNGComponent> img_normal_;
    QPointer<TPNGComponent> img_click_;
    QPointer<TPNGComponent> img_over_;
    // Faces read by identifier; when present (even empty) they replace the components.
    std::array<std::optional<QImage>, 3> resource_images_;
    int load_from_resource_ = 0;
    bool image_width_adjust_ = false;
    bool down_ = false;
    QColor down_color_{Qt::black};
    bool draw_focus_rect_ = true;
    bool interpret_prefix_ = true;
    QColor color_;
    QPointer<QMenu> popup_menu_;
    TAnchors anchors_ = TAnchor::Left | TAnchor::Top;
    QPointer<QWidget> watched_parent_;
    bool cancel_ = false;
    int modal_result_ = 0;
};
