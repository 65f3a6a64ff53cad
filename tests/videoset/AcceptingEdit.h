// A measuring stand-in that takes every file for a CIF recording of a given length without reading
// it, for tests and benchmarks where what is measured is not the point. Not thread-safe.
#pragma once

#include "VideoEdit.h"

class AcceptingEdit : public VideoEdit {
public:
    explicit AcceptingEdit(double duration_s) : duration_s_(duration_s) {}

    MediaProbe::Result MeasureFile(const std::string&) override {
        MediaProbe::Result result;
        result.ok = true;
        result.width_px = 352;
        result.height_px = 288;
        result.duration_s = duration_s_;
        return result;
    }

private:
    const double duration_s_;
};
