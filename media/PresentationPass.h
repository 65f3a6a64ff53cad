// Numbers the presenter's passes so that the pictures one pass hands to many sinks can be shown
// together: a sink tags each picture with the pass that brought it and keeps showing the one
// before until that pass is released, once every sink of the pass has its picture. Without this
// a repaint that catches the presenter halfway through handing out a pass (preempted on a busy
// machine) shows some cells a frame ahead of the rest. Process-wide, as the presenter is;
// thread-safe.
#pragma once

#include <cstdint>

class PresentationPass {
public:
    // Presenter thread: a pass starts handing out pictures; returns its number.
    static std::uint64_t begin();
    // Presenter thread: every picture of that pass is with its sink.
    static void release(std::uint64_t pass);

    // Any thread: the pass a picture handed over now belongs to; 0 between passes, so a picture
    // handed over by anyone else is visible at once.
    static std::uint64_t underway();
    // Any thread: the last pass released; pictures of it and before are visible.
    static std::uint64_t released();
};
