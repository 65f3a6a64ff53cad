// Where each channel of a grid stands on the grid's one clock: its offset (how much later it is
// shown) and its duration, and the mapping between the grid's time and each channel's own time.
// Every offset 0: grid time is channel time. A plain value; not thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

class GridOffsets {
public:
    GridOffsets() = default;
    // One channel per duration, every offset 0.
    explicit GridOffsets(std::vector<double> durations_s);

    std::size_t count() const { return Durations_s.size(); }
    // Index = channel; missing ones are 0, extra ones are dropped.
    void setOffsets(std::vector<double> offsets_s);
    const std::vector<double>& offsets() const { return Offsets_s; }
    double offset(std::size_t i) const { return i < count() ? Offsets_s[i] : 0.0; }

    // The grid time at which channel i shows its time 0. The earliest start is grid time 0:
    // negative offsets move the grid's origin rather than cutting a channel's beginning off.
    double start(std::size_t i) const;
    // The grid time at which channel i shows its last instant.
    double end(std::size_t i) const { return start(i) + channelDuration(i); }
    double channelDuration(std::size_t i) const { return i < count() ? Durations_s[i] : 0.0; }
    // What channel i shows at grid time g, its own time (outside its span when it has none).
    double channelTime(std::size_t i, double g) const { return g - start(i); }
    double gridTime(std::size_t i, double t) const { return t + start(i); }
    // Where channel i's player stands at grid time g: its time there, its first picture (0)
    // before its start.
    double placeAt(std::size_t i, double g) const;
    // Whether channel i has a picture at grid time g: from its start to its end, both included.
    bool covers(std::size_t i, double g) const { return g >= start(i) && g <= end(i); }
    // Whether channel i goes on past grid time g: a grid started at g starts it.
    bool endsAfter(std::size_t i, double g) const { return end(i) > g; }
    // The first channel that has a picture at grid time g; none when none has.
    std::optional<std::size_t> firstCovering(double g) const;
    // Of the channels that have not ended at grid time g, the one that starts first (the first of
    // those that start together); none when all have ended.
    std::optional<std::size_t> firstToStart(double g) const;
    // The main play cell for grid time g: the first channel that shows g, or with none the one
    // that starts first after it; a step keeps `main` while its channel shows g and looks for
    // none ahead. None: the main play cell stays.
    std::optional<std::size_t> mainCellAt(double g, std::size_t main, bool stepping) const;
    // The set's length on the grid's clock: up to the end of the channel that ends last.
    double duration() const;

private:
    std::vector<double> Durations_s;
    std::vector<double> Offsets_s;
    double Origin_s = 0.0; // the lowest offset when it is below 0, else 0
};
