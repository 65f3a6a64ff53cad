#include "RepaintCoalescer.h"

#include <QWidget>
#include <algorithm>

namespace {
// Pictures of players running in step arrive within a few milliseconds of each other: wait
// that long so that one pass takes them all.
constexpr int kGatherMs = 3;
// At most one pass per this interval: about a display's refresh, as more passes than the screen
// shows cost the UI thread without anyone seeing them.
constexpr int kMinIntervalMs = 16;
} // namespace

RepaintCoalescer& RepaintCoalescer::instance() {
    static RepaintCoalescer coalescer;
    return coalescer;
}

RepaintCoalescer::RepaintCoalescer() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &RepaintCoalescer::flush);
    last_flush_.start();
}

void RepaintCoalescer::requestRepaint(QWidget* widget) {
    bool arm_now = false;
    {
        std::lock_guard lock(mutex_);
        if (std::find(pending_.begin(), pending_.end(), widget) == pending_.end())
            pending_.push_back(widget);
        arm_now = !armed_;
        armed_ = true;
    }
    if (arm_now)
        QMetaObject::invokeMethod(this, "arm", Qt::QueuedConnection);
}

void RepaintCoalescer::forget(QWidget* widget) {
    std::lock_guard lock(mutex_);
    pending_.erase(std::remove(pending_.begin(), pending_.end(), widget), pending_.end());
}

void RepaintCoalescer::arm() {
    const auto since_ms = static_cast<int>(last_flush_.elapsed());
    timer_.start(std::max(kGatherMs, kMinIntervalMs - since_ms));
}

void RepaintCoalescer::flush() {
    std::vector<QWidget*> widgets;
    {
        std::lock_guard lock(mutex_);
        widgets.swap(pending_);
        armed_ = false;
    }
    last_flush_.restart();
    for (QWidget* widget : widgets)
        widget->update();
}
