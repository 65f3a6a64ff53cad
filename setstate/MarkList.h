// The marks a user set on a set's grid time, each with a note, kept sorted by time, with the
// steps from one mark to the previous or next. A plain value; not thread-safe.
#pragma once

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

struct Mark {
    double time_s = 0.0; // grid time
    QString note;

    bool operator==(const Mark&) const = default;
};

class MarkList {
public:
    // Marks this close are one mark: adding there again renames it rather than adding another.
    static constexpr double kSameTime_s = 0.001;
    // A mark this close to the given time is where the user already is, so stepping passes it:
    // seeking to a mark lands on a frame near it, not on it exactly.
    static constexpr double kStepTolerance_s = 0.010;

    // Adds a mark at time_s with note, or gives the mark already within kSameTime_s this note;
    // returns its index, or nothing for a negative or not-finite time (which is not added).
    std::optional<std::size_t> Add(double time_s, const QString& note);
    // False, changing nothing, for an index out of range.
    bool Rename(std::size_t index, const QString& note);
    bool Remove(std::size_t index);

    // The index of the mark within kSameTime_s of time_s, if any: the mark at that instant.
    std::optional<std::size_t> At(double time_s) const;
    // The index of the nearest mark before time_s (by more than kStepTolerance_s), if any.
    std::optional<std::size_t> Previous(double time_s) const;
    // The index of the nearest mark after time_s (by more than kStepTolerance_s), if any.
    std::optional<std::size_t> Next(double time_s) const;

    const std::vector<Mark>& Items() const { return items_; }
    std::size_t Size() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }

    bool operator==(const MarkList&) const = default;

private:
    std::vector<Mark> items_; // sorted by time, no two within kSameTime_s
};
