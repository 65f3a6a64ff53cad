// Burns a line of text (a channel's name, the time and frame of the picture) into a decoded
// picture in 8-bit YUV 4:2:0: light text on a dark band at the bottom left, drawn on the luma
// plane with neutral colour under it. Draws with the fonts of the running QGuiApplication.
// Not thread-safe: one per thread.
#pragma once

#include <QFont>
#include <QString>

extern "C" {
#include <libavutil/frame.h>
}

class BurnIn {
public:
    // Whether text can be drawn: fonts need a QGuiApplication.
    static bool Available();

    // For pictures height_px high: the text scales with them.
    explicit BurnIn(int height_px);
    void apply(AVFrame& frame, const QString& text) const;

private:
    QFont font_;
    int padding_px_;
};
