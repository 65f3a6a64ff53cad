// The measuring component of the application: reads a file's headers with the media probe.
// Thread-safe: holds only the probe's fixed limits.
#pragma once

#include "MediaProbe.h"
#include "VideoEdit.h"

class ProbeVideoEdit final : public VideoEdit {
public:
    ProbeVideoEdit() = default;
    explicit ProbeVideoEdit(const MediaProbe::Limits& limits) : probe_(limits) {}

    MediaProbe::Result MeasureFile(const std::string& path) override { return probe_.Probe(path); }

private:
    MediaProbe probe_;
};
