// Notes, at every paint pass of a grid's window while the grid plays, how far apart in media time
// the pictures its cells show are: what the grid benchmark's sync and soak parts measure.
// Used on the UI thread only (not thread-safe).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <utility>
#include <vector>

class QWidget;
class ScreenGrid;

class PassSampler : public QObject {
public:
    PassSampler(QWidget& window, ScreenGrid& grid);

    // Passes before kSettleMs from now count for nothing (a start, seek or resume).
    void settle();
    void setCounting(bool counting) { counting_ = counting; }
    // Cell i's pictures are of footage cut shifts_s[i] in: the spreads are of the footage's
    // time, each picture's time plus its cell's shift (none: 0).
    void setShifts(std::vector<double> shifts_s) { shifts_s_ = std::move(shifts_s); }
    // The spreads noted since the last call (or the start), ms of media time, one per pass.
    std::vector<double> takeSpreads();
    // How many different pictures each cell showed at the passes noted since the last call (or
    // the start): what the user saw of its pictures, not what was decoded.
    std::vector<int> takePictureCounts();
    // The media time of the picture each cell shows, seconds; -1 for none.
    std::vector<double> shown() const;
    // Whether every cell shows the picture whose frame (frame_s long) holds instant at, one that
    // starts within the engine's same instant of it included.
    bool allShowFrameHolding(double at, double frame_s) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr qint64 kSettleMs = 100;

    ScreenGrid& grid_;
    QElapsedTimer clock_;
    qint64 counted_from_ms_ = 0;
    bool counting_ = true;
    std::vector<double> spreads_ms_;
    std::vector<double> shifts_s_;
    std::vector<double> last_shown_s_; // each cell's picture at the latest pass noted
    std::vector<int> picture_counts_;
};
