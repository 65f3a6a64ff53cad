// A measuring stand-in for the video set's tests: gives each file, by its bare name, the result
// set for it (a CIF recording of 2 s when none is) and remembers what it was asked for. Not
// thread-safe.
#pragma once

#include "VideoEdit.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

class FakeEdit : public VideoEdit {
public:
    MediaProbe::Result MeasureFile(const std::string& path) override {
        asked.push_back(path);
        const auto found = by_name.find(std::filesystem::path(path).filename().string());
        return found != by_name.end() ? found->second : Measure(352, 288, 2.0);
    }
    static MediaProbe::Result Measure(int w, int h, double s) {
        MediaProbe::Result r;
        r.ok = true;
        r.width_px = w;
        r.height_px = h;
        r.duration_s = s;
        return r;
    }
    static MediaProbe::Result Unreadable() {
        MediaProbe::Result r;
        r.error = "no video stream";
        return r;
    }

    std::map<std::string, MediaProbe::Result> by_name; // by bare file name
    std::vector<std::string> asked;
};
