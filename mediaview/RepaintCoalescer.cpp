#include "RepaintCoalescer.h"

#include "PresentationPass.h"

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

void RepaintCoalescer::requestRepaint(QWidget* widget, std::uint64_t pass) {
    bool arm_now = false;
    {
        std::lock_guard lock(mutex_);
        const auto request = std::find_if(pending_.begin(), pending_.end(),
                                          [&](const auto& entry) { return entry.first == widget; });
        if (request == pending_.end())
            pending_.emplace_back(widget, pass);
        else
            request->second = std::max(request->second, pass);
        arm_now = !armed_;
        armed_ = true;
    }
    if (arm_now)
        QMetaObject::invokeMethod(this, "arm", Qt::QueuedConnection);
}

void RepaintCoalescer::forget(QWidget* widget) {
    std::lock_guard lock(mutex_);
    std::erase_if(pending_, [&](const auto& entry) { return entry.first == widget; });
}

void RepaintCoalescer::arm() {
    const auto since_ms = static_cast<int>(last_flush_.elapsed());
    timer_.start(std::max(kGatherMs, kMinIntervalMs - since_ms));
}

void RepaintCoalescer::flush() {
    painted_pass_ = PresentationPass::released();
    std::vector<QWidget*> widgets;
    bool more = false;
    {
        std::lock_guard lock(mutex_);
        // A widget whose picture came in a pass not yet released waits for the next flush, soon:
        // the presenter is handing out the rest of that pass.
        std::erase_if(pending_, [&](const auto& entry) {
            if (entry.second > painted_pass_)
                return false;
            widgets.push_back(entry.first);
            return true;
        });
        more = !pending_.empty();
        armed_ = more;
    }
    last_flush_.restart();
    for (QWidget* widget : widgets)
        widget->update();
    if (more)
        timer_.start(kGatherMs);
}
