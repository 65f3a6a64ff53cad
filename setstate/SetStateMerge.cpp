/*
 * Merges three ways: a copy of theirs is the starting point, and only what differs between base
 * and mine is replayed on it, so a value mine left alone never undoes another viewer's change.
 */
#include "SetStateMerge.h"

#include <set>

namespace {

// With base 1.0, mine 1.0 and theirs 2.0 this gives 2.0; with mine 1.5 it gives 1.5, whatever
// theirs is.
template <typename T> T Latest(const T& base, const T& mine, const T& theirs) {
    return mine == base ? theirs : mine;
}

void MergeMarks(const MarkList& base, const MarkList& mine, MarkList& merged) {
    for (const Mark& mark : base.Items())
        if (!mine.At(mark.time_s))
            if (const auto gone = merged.At(mark.time_s))
                merged.Remove(*gone);
    // A mark equal in base and mine is skipped, so one the other viewer removed stays removed and
    // one they renamed keeps their note.
    for (const Mark& mark : mine.Items()) {
        const auto before = base.At(mark.time_s);
        if (!before || base.Items()[*before].note != mark.note)
            merged.Add(mark.time_s, mark.note);
    }
}

} // namespace

SetState SetStateMerge::Merge(const SetState& base, const SetState& mine, const SetState& theirs) {
    SetState merged = theirs;
    std::set<QString> channels;
    // Channels of base count too, as an offset dropped from mine is also a change.
    for (const SetState* state : {&base, &mine})
        for (const auto& entry : state->offsets_ms)
            channels.insert(entry.first);
    for (const QString& channel : channels)
        if (mine.OffsetMs(channel) != base.OffsetMs(channel))
            merged.SetOffsetMs(channel, mine.OffsetMs(channel));
    MergeMarks(base.marks, mine.marks, merged.marks);
    merged.last_position_s =
        Latest(base.last_position_s, mine.last_position_s, theirs.last_position_s);
    merged.speed = Latest(base.speed, mine.speed, theirs.speed);
    merged.enlarged_cell = Latest(base.enlarged_cell, mine.enlarged_cell, theirs.enlarged_cell);
    merged.audible_cell = Latest(base.audible_cell, mine.audible_cell, theirs.audible_cell);
    merged.labels_shown = Latest(base.labels_shown, mine.labels_shown, theirs.labels_shown);
    merged.zooms = Latest(base.zooms, mine.zooms, theirs.zooms);
    merged.in_out = Latest(base.in_out, mine.in_out, theirs.in_out);
    return merged;
}
