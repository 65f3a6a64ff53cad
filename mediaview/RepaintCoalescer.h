// Gathers the repaint requests of many video widgets, which arrive from engine threads one
// picture at a time, into one update pass on the UI thread at most every few milliseconds, so a
// grid of cells repaints its window once per batch of pictures rather than once per picture.
// requestRepaint() is thread-safe; everything else runs on the UI thread.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <mutex>
#include <vector>

class QWidget;

class RepaintCoalescer : public QObject {
    Q_OBJECT
public:
    // The one instance, created on first use, which must be on the UI thread.
    static RepaintCoalescer& instance();

    // Any thread: widget gets update() in the next pass.
    void requestRepaint(QWidget* widget);
    // UI thread: widget is going away; drops its pending request.
    void forget(QWidget* widget);

private:
    RepaintCoalescer();
    Q_INVOKABLE void arm();
    void flush();

    QTimer timer_;             // UI thread
    QElapsedTimer last_flush_; // UI thread
    std::mutex mutex_;
    std::vector<QWidget*> pending_; // guarded by mutex_
    bool armed_ = false;            // guarded by mutex_: a pass is on its way
};
