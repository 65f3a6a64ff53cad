// A stand-in viewer for the process tests: sweeps leftovers as the viewer does at start, loads one
// set through VideoSet, prints the path of every channel and then "loaded", and keeps the set
// until its standard input closes. Given a byte count, it stops once that much of the archive is
// extracted, prints "extracting" and waits to be killed.
#include "AcceptingEdit.h"
#include "Logger.h"
#include "VideoSet.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DATA_FOLDER ARCHIVE [STOP_AFTER_BYTES]\n", argv[0]);
        return 2;
    }
    const std::string data_folder = argv[1];
    const std::uint64_t stop_after = argc > 3 ? std::stoull(argv[3]) : 0;
    AppLog.SetLogFile(data_folder + "/viewer.log", 5);
    VideoSet::RemoveLeftovers(data_folder);

    AcceptingEdit edit(2.0);
    VideoSet set;
    set.SetDataFolder(data_folder);
    set.SetVideoEdit(&edit);
    const LoadResult result = set.Load(argv[2], [&](std::uint64_t done, std::uint64_t) {
        if (stop_after == 0 || done < stop_after)
            return;
        std::printf("extracting\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    });
    if (result != LoadResult::LoadOk) {
        std::printf("failed %d\n", static_cast<int>(result));
        return 1;
    }
    for (const VideoChannel& channel : set.Channels)
        std::printf("%s\n", channel.FileName.c_str());
    std::printf("loaded\n");
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
    }
    return 0;
}
