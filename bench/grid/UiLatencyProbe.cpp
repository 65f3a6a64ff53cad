/*
 * A posting thread sends time-stamped events through Qt's queue, and event() turns each stamp into
 * a wait in milliseconds on the thread that owns the object. The list of waits is touched on that
 * side only, so it needs no lock.
 */
#include "UiLatencyProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <chrono>
#include <utility>

namespace {

const QEvent::Type kProbeType = static_cast<QEvent::Type>(QEvent::registerEventType());

// Carries when it was posted.
class ProbeEvent : public QEvent {
public:
    ProbeEvent() : QEvent(kProbeType), posted(MasterClock::now()) {}
    const MasterClock::TimePoint posted;
};

} // namespace

UiLatencyProbe::UiLatencyProbe(int interval_ms)
    : poster_([this, interval_ms] {
          auto next = MasterClock::now();
          while (!stopping_.load(std::memory_order_relaxed)) {
              // Counted from the previous due time, not from the wake-up, so late wake-ups do not
              // add up.
              next = MasterClock::after(next, interval_ms / 1000.0);
              std::this_thread::sleep_until(next);
              // Qt takes the event over (postEvent is thread-safe) and deletes it once handled.
              QCoreApplication::postEvent(this, new ProbeEvent);
          }
      }) {}

UiLatencyProbe::~UiLatencyProbe() {
    stopping_ = true;
    // Joining first means nothing can be posted after the removal below; it may wait about one
    // interval.
    poster_.join();
    QCoreApplication::removePostedEvents(this, kProbeType);
}

std::vector<double> UiLatencyProbe::takeLatencies() {
    return std::exchange(latencies_ms_, {});
}

bool UiLatencyProbe::event(QEvent* event) {
    if (event->type() != kProbeType)
        return QObject::event(event);
    const auto& probe = static_cast<const ProbeEvent&>(*event);
    latencies_ms_.push_back(MasterClock::secondsBetween(probe.posted, MasterClock::now()) * 1000.0);
    return true;
}
