// Puts together what two viewers of one set remember, so that neither loses the other's work: the
// changes one viewer made since it last read or wrote the set's file are laid over what the file
// holds now, which may hold another viewer's. Marks are told apart by their time, offsets by their
// channel and the view by its fields; where both changed the same one, the change written last is
// kept. Thread-safe: a pure function.
#pragma once

#include "SetState.h"

class SetStateMerge {
public:
    // theirs with what changed from base to mine: marks mine added or renamed are added or
    // renamed, marks mine removed are removed, and each offset or view field mine changed is
    // mine; everything else is theirs.
    static SetState Merge(const SetState& base, const SetState& mine, const SetState& theirs);
};
