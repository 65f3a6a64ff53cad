// One timer of the screen grid: repeating or one-shot, with a tag that names what it is for.
// Used on the UI thread only (not thread-safe).
#pragma once

class GridTimer {
public:
    virtual ~GridTimer() = default;

    // Starts, or starts again, with the given interval.
    virtual void start(int interval_ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int interval() const = 0;

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

private:
    int tag_ = 0;
};
