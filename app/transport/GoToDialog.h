// The small box that asks for a time (or a frame number) to go to; it says in itself what is
// wrong with a text it cannot read and stays open until it gets one it can, or is cancelled.
// UI thread only (not thread-safe).
#pragma once

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;

class GoToDialog : public QDialog {
    Q_OBJECT
public:
    // duration_s: the set's length; frame_rate_hz: the counted cell's (the one frames are
    // counted in), 0 when not known; frame_origin_s: where its first picture lies on the grid's
    // clock; last_frame: the number of its last picture, when known; counted_name: its channel's
    // name, said in the box.
    GoToDialog(double duration_s, double frame_rate_hz, double frame_origin_s = 0.0,
               std::optional<long> last_frame = {}, const QString& counted_name = {},
               QWidget* parent = nullptr);

    // Where to go, once the box was accepted.
    std::optional<double> Seconds() const { return Target_s; }
    // The frame number typed, when it was one: Seconds() counts it at the frame rate.
    std::optional<long> Frame() const { return TargetFrame; }

    void accept() override;

private:
    QLineEdit* Entry = nullptr;
    QLabel* Error = nullptr;
    const double Duration_s;
    const double FrameRate_hz;
    const double FrameOrigin_s;
    const std::optional<long> LastFrame;
    std::optional<double> Target_s;
    std::optional<long> TargetFrame;
};
