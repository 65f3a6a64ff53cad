// The custom-painted transport and status strip: buttons, state glyph, times, position bar.
// Not thread-safe: UI thread only.
#pragma once

#include "DisplayButton.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

// How the display follows its parent's client area.
enum class TAlign { None, Top, Bottom, Left, Right, Client };

// Whole seconds as "m:ss", or "h:mm:ss" from one hour on; negative values by their magnitude.
QString FormatPlayTime(int seconds);

class TPlayerDisplay : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString RemoteName READ RemoteName WRITE SetRemoteName)
    Q_PROPERTY(QString RemoteTel READ RemoteTel WRITE SetRemoteTel)
    Q_PROPERTY(QString Device READ Device WRITE SetDevice)
    Q_PROPERTY(QString Frequency READ Frequency WRITE SetFrequency)
    Q_PROPERTY(int Type READ Type WRITE SetType)
    Q_PROPERTY(int PlayPosShowType READ PlayPosShowType WRITE SetPlayPosShowType)
    Q_PROPERTY(int Duration READ Duration WRITE SetDuration)
    Q_PROPERTY(int PlayPos READ PlayPos WRITE SetPlayPos)
    Q_PROPERTY(int VolumePos READ VolumePos WRITE SetVolumePos)
    Q_PROPERTY(bool Positioner READ Positioner WRITE SetPositioner)

public:
    static constexpr int kVolumeMax = 100;
    static constexpr int kStripOriginX = 100;
    static constexpr int kBarLeft = 13; // left edge of the position bar's first dot column
    static constexpr int kBarPitch = 3; // distance between its dot columns

    explicit TPlayerDisplay(QWidget* owner = nullptr);

    TAlign Align() const { return align_; }
    void SetAlign(TAlign value);

    QString RemoteName() const { return remote_name_; }
    void SetRemoteName(const QString& value);
    QString RemoteTel() const { return remote_tel_; }
    void SetRemoteTel(const QString& value);
    QString Device() const { return device_; }
    void SetDevice(const QString& value);
    QString Frequency() const { return frequency_; }
    void SetFrequency(const QString& value);
    int Type() const { return type_; }
    void SetType(int value);
    int PlayPosShowType() const { return play_pos_show_type_; }
    void SetPlayPosShowType(int value);
    int Duration() const { return duration_s_; }
    void SetDuration(int seconds);
    int PlayPos() const { return play_pos_s_; }
    void SetPlayPos(int seconds);
    int VolumePos() const { return volume_pos_; }
    void SetVolumePos(int value);
    bool Positioner() const { return positioner_; }
    void SetPositioner(bool value);
    // Seconds at which the position bar carries a small tick above its dots; none by default,
    // the bar then as it always was.
    const std::vector<double>& Marks() const { return marks_s_; }
    void SetMarks(std::vector<double> marks_s);
    // The in and out points of a range, each drawn as a short upright below the dots of its column
    // and, when both are set, joined by a thin line; none by default, the bar then as it always
    // was.
    std::optional<double> RangeIn() const { return range_in_s_; }
    std::optional<double> RangeOut() const { return range_out_s_; }
    void SetRange(std::optional<double> in_s, std::optional<double> out_s);

    int ButtonCount() const { return button_count_; }
    int TextTop() const { return text_top_; }
    int ButtonTop() const { return button_top_; }
    // Where the strips were last painted; hit-testing measures from here.
    QPoint StripOrigin() const { return strip_origin_; }

    // The position bar of a display `width` pixels wide: its dot columns, and the whole second of
    // a recording of `duration_s` that a press at x goes to (none without columns). Whatever
    // shares the bar's scale uses these.
    static int BarColumns(int width);
    static std::optional<int> BarSeconds(int width, int x, int duration_s);

    // Loads the five images from Folder (which ends with a separator). Throws std::runtime_error
    // naming the file when one cannot be read; the images before it stay loaded.
    void LoadImages(const QString& folder);
    void SetButton(int index, int x, int y, int radius, int margin, int alt_code, int code);
    // The tooltip of entry index (0..4): what the button does and its key. None by default;
    // painting does not depend on it.
    void SetButtonHint(int index, const QString& hint);
    // The tooltip of the painted button under point (client pixels), or empty.
    QString ButtonHintAt(QPoint point) const;
    void SetButtonTop(int value);
    void SetTextTop(int value);
    void BeginUpdate();
    void EndUpdate();

signals:
    void OnMovePlayPos(TPlayerDisplay* Sender, int Seconds);
    void OnButtonPress(TPlayerDisplay* Sender, int Seconds);
    void OnButtonRelease(TPlayerDisplay* Sender, int Seconds);
    void OnButtonClick(TPlayerDisplay* Sender, int Seconds);
    void OnVolumePosChanged(TPlayerDisplay* Sender);
    // The pointer moved over the position bar's band, where a press would go to Seconds; -1
    // once it is no longer there (moved off the band, or out of the control).
    void OnHoverPlayPos(TPlayerDisplay* Sender, int Seconds);

protected:
    // Every repaint request ends here; coalesces into one later paint.
    virtual void Invalidate();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A strip image with its optional double-resolution twin, chosen per paint device.
    struct StripImage {
        QImage normal;
        QImage doubled;
        const QImage& For(qreal device_pixel_ratio) const;
    };

    void RepaintRequest();
    void FollowParent();
    bool HitTest(const DisplayButton& entry, QPoint point) const;
    int EventCode(const DisplayButton& entry) const;
    void PressPositionBar(QPoint point);
    // Where a press at point would go on the bar; none outside its band or while it takes none.
    std::optional<int> BarTarget(QPoint point) const;
    void HoverPositionBar(std::optional<int> seconds);
    void PaintGlyph(QPainter& painter) const;
    void PaintTexts(QPainter& painter) const;
    void PaintPositionBar(QPainter& painter) const;
    void PaintRange(QPainter& painter, int columns) const;
    void PaintButtons(QPainter& painter);
    static void LoadImage(StripImage& image, const QString& path);

    bool update_lock_ = false;
    int type_ = 0;
    int play_pos_show_type_ = 0;
    int text_top_ = 19;
    QString remote_name_;
    QString remote_tel_;
    QString device_;
    QString frequency_;
    int duration_s_ = 0;
    int play_pos_s_ = 0;
    std::vector<double> marks_s_;
    std::optional<double> range_in_s_;
    std::optional<double> range_out_s_;
    // Under this switch the button events would carry AltCode; no operation sets it.
    bool alt_numbering_ = false;
    const int button_count_ = 4;
    bool positioner_ = true;
    int button_top_ = 0;
    StripImage pressed_strip_;
    StripImage normal_strip_;
    StripImage hover_strip_;
    StripImage display_image_;
    StripImage play_glyph_;
    QPoint strip_origin_;
    std::array<QString, kDisplayButtonEntries> hints_;
    int volume_pos_ = 0;
    TAlign align_ = TAlign::None;
    QWidget* watched_parent_ = nullptr;
    int hovered_s_ = -1; // the last OnHoverPlayPos
};
