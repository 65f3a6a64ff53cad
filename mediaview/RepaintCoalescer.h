// Gathers the repaint requests of many video widgets, which arrive from engine threads one
// picture at a time, into one update pass on the UI thread at most every few milliseconds, so a
// grid of cells repaints its window once per batch of pictures rather than once per picture.
// A pass paints the pictures of presenter passes released when it began, and only those, so
// the cells it repaints show one moment even when the presenter is halfway through the next.
// requestRepaint() is thread-safe; everything else runs on the UI thread.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

class QWidget;

class RepaintCoalescer : public QObject {
    Q_OBJECT
public:
    // The one instance, created on first use, which must be on the UI thread.
    static RepaintCoalescer& instance();

    // Any thread: widget gets update() in the first pass that begins once the presenter pass
    // `pass` is released.
    void requestRepaint(QWidget* widget, std::uint64_t pass);
    // UI thread: widget is going away; drops its pending request.
    void forget(QWidget* widget);
    // UI thread: the last presenter pass whose pictures the widgets paint.
    std::uint64_t paintedPass() const { return painted_pass_; }

private:
    RepaintCoalescer();
    Q_INVOKABLE void arm();
    void flush();

    QTimer timer_;                   // UI thread
    QElapsedTimer last_flush_;       // UI thread
    std::uint64_t painted_pass_ = 0; // UI thread
    std::mutex mutex_;
    std::vector<std::pair<QWidget*, std::uint64_t>> pending_; // guarded by mutex_
    bool armed_ = false; // guarded by mutex_: a pass is on its way
};
