// What the offset keys and box do: move one channel a frame or 100 ms later or earlier against
// the others, or type every channel's offset in; each said on screen and applied to the grid at
// once. UI thread only (not thread-safe).
#pragma once

#include <QObject>
#include <vector>

class CommandRouter;
class OnScreenMessage;
class QWidget;
class ScreenGrid;
class ShownChannels;

class ChannelOffsets : public QObject {
    Q_OBJECT
public:
    // The coarse step of Alt+Shift.
    static constexpr double kCoarseStep_s = 0.1;
    // The step of a channel whose frame rate is not known: a frame at 25 a second.
    static constexpr double kUnknownFrame_s = 0.04;
    // The largest offset either way.
    static constexpr double kLimit_s = 3600.0;

    // window: the box's parent.
    ChannelOffsets(ScreenGrid& grid, const ShownChannels& channels, OnScreenMessage& message,
                   QWidget& window);

    // Binds the offset commands.
    void Bind(CommandRouter& router);
    // Moves cell's channel `steps` frames (coarse: steps of 100 ms) later, or earlier when
    // negative.
    void Nudge(unsigned cell, int steps, bool coarse);
    // The box with every channel's offset.
    void Edit();
    // Gives the grid these offsets and says what changed.
    void Apply(std::vector<double> offsets_s, const QString& said);

    // An offset as it is said: "+0.040 s".
    static QString Text(double offset_s);

signals:
    // The grid's offsets changed (to be remembered).
    void Changed();

private:
    ScreenGrid& Grid;
    const ShownChannels& Channels;
    OnScreenMessage& Message;
    QWidget& Window;
};
