// Loads what a request names into the one set: an archive in place of the set on show, whose
// files go first; recordings beside it, swapped in only once they are read, so that a failed or
// cancelled load leaves the set on show playing. UI thread only (not thread-safe).
#pragma once

#include <QString>

class OpenRequest;
class ScreenGrid;
class SetLoader;
class SetSession;
class VideoSet;

class SetOpening {
public:
    struct Result {
        bool cancelled = false;
        QString failure; // what to say when the set could not be loaded; empty when it was
    };

    static Result Load(const OpenRequest& request, ScreenGrid& grid, VideoSet& set,
                       SetSession& session, SetLoader& loader);
};
