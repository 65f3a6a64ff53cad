#include "SetOpening.h"

#include "OpenRequest.h"
#include "ScreenGrid.h"
#include "SetLoader.h"
#include "SetSession.h"
#include "VideoSet.h"

SetOpening::Result SetOpening::Load(const OpenRequest& request, ScreenGrid& grid, VideoSet& set,
                                    SetSession& session, SetLoader& loader) {
    Result result;
    if (request.Extracts()) {
        session.Leaving();
        grid.Clear();
        grid.Render();
        const SetLoader::Outcome outcome =
            loader.Run(set, request.Paths(), request.Caption(), SetLoader::Counting::Extracted);
        // A load that raised may have left part of a set; a cancelled one may have finished
        // anyway.
        if (outcome.raised || outcome.cancelled)
            grid.Clear();
        result.cancelled = outcome.cancelled;
        if (outcome.result != LoadResult::LoadOk || set.Channels.empty())
            result.failure = request.Failure(outcome.result, set);
        return result;
    }
    // Read beside the set on show, which plays on until this one has channels to show.
    VideoSet incoming;
    incoming.SetVideoEdit(set.GetVideoEdit());
    const SetLoader::Outcome outcome =
        loader.Run(incoming, request.Paths(), request.Caption(), SetLoader::Counting::Read);
    result.cancelled = outcome.cancelled;
    if (!outcome.cancelled && outcome.result == LoadResult::LoadOk && !incoming.Channels.empty()) {
        session.Leaving();
        grid.Clear();
        set.TakeChannels(incoming);
    } else {
        result.failure = request.Failure(outcome.result, incoming);
        grid.Render(); // the window may have changed size meanwhile
    }
    return result;
}
