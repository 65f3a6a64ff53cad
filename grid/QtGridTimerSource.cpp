/*
 * Adapts QTimer to the grid's timer interface, passing the wrapper itself to the handler on
 * timeout so the grid can read its tag.
 */
#include "QtGridTimerSource.h"

#include <QTimer>

namespace {

class QtGridTimer : public GridTimer {
public:
    QtGridTimer(GridTimerSource::Handler handler, bool single_shot, Qt::TimerType type) {
        timer_.setSingleShot(single_shot);
        timer_.setTimerType(type);
        // Capturing this relies on timer_ being a member: its destruction drops the connection, so
        // no timeout reaches a destroyed wrapper.
        QObject::connect(&timer_, &QTimer::timeout,
                         [this, handler = std::move(handler)] { handler(*this); });
    }

    void start(int interval_ms) override { timer_.start(interval_ms); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }
    int interval() const override { return timer_.interval(); }

private:
    QTimer timer_;
};

} // namespace

std::unique_ptr<GridTimer> QtGridTimerSource::createRepeating(Handler handler) {
    return std::make_unique<QtGridTimer>(std::move(handler), false, Qt::CoarseTimer);
}

std::unique_ptr<GridTimer> QtGridTimerSource::createOneShot(Handler handler) {
    // A coarse timer may be 5% off, 100 ms on a 2000 ms hold.
    return std::make_unique<QtGridTimer>(std::move(handler), true, Qt::PreciseTimer);
}
