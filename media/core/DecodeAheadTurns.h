// Turns that the video threads of all players take to decode pictures ahead that are not needed
// soon: only a few threads at a time, so that players still decoding a seek's picture or
// running low, and the UI thread painting, are not queued behind dozens of threads filling
// their stock at once (at 32 players on two cores that queue held a seek's pictures off the
// screen for tens of milliseconds). While any player still decodes its way to a seek's picture,
// no turn is given at all, for a bounded time. Process-wide; thread-safe.
#pragma once

#include <chrono>

class DecodeAheadTurns {
public:
    // Turns at once: one per processor, and at least two.
    static int turns();
    // How long seeks under way keep every turn back, from the moment the first of them began: a
    // player that never gets to its seek's picture does not stop the others' decoding for long.
    static constexpr std::chrono::milliseconds kSeeksFirstFor{150};

    // A player has begun decoding its way to a seek's picture, or has got there (or given up).
    // Each seekBegan() is matched by one seekEnded().
    static void seekBegan();
    static void seekEnded();
    static int seeksUnderWay();
    // Whether turns are being kept back for seeks under way.
    static bool seeksFirst();

    // One turn, given back when it goes or by give().
    class Turn {
    public:
        Turn() = default;
        ~Turn() { give(); }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        // Waits up to `wait` for a turn; false if none came, so the caller can see to its
        // other work and ask again. True at once while the turn is held.
        bool take(std::chrono::milliseconds wait);
        void give();
        bool held() const { return held_; }

    private:
        bool held_ = false;
    };
};
