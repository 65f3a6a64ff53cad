// A short text shown over the video panel, as a player's on-screen text: it stays for a while,
// then fades out and hides. It is a sibling of the cells, never part of a cell's picture.
// UI thread only (not thread-safe).
#pragma once

#include <QWidget>
#include <memory>

class GridTimer;
class GridTimerSource;

class OnScreenMessage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStep_ms = 50;

    // timers: makes the fade's timer, which the message keeps; a source whose timers need it
    // (as a test's hand-driven loop) outlives the message. shown_ms: how long the
    // text is on screen in all, the last fade_ms of it fading.
    OnScreenMessage(QWidget& panel, GridTimerSource& timers, int shown_ms = 1500,
                    int fade_ms = 300);
    ~OnScreenMessage() override;

    // Shows text from now on, over the panel's other children, replacing any text shown; for
    // shown_ms in all when given (a text that offers a key), else as long as every text. Controls
    // and direction marks in it are shown as escapes (SafeText); a text wider than the panel loses
    // its middle.
    void Show(const QString& text, int shown_ms = 0);
    // Takes the text away at once.
    void Clear();
    // The text on show; empty once it has gone.
    QString Text() const { return Message; }
    // 1 while the text is fully shown, falling to 0 as it fades.
    double Opacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Step();

    std::unique_ptr<GridTimer> FadeTimer;
    const int Shown_ms;
    const int Fade_ms;
    int Current_ms = 0; // how long the text on show is shown
    int Elapsed_ms = 0;
    QString Message;
    QString Drawn; // the text as it fits the panel
};
