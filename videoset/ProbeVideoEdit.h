// The measuring component of the application: reads a file's headers with the media probe, and
// refuses what the player would refuse to play. Thread-safe: holds only the probe's fixed limits.
#pragma once

#include "AsfHeader.h"
#include "MediaProbe.h"
#include "VideoEdit.h"

class ProbeVideoEdit final : public VideoEdit {
public:
    ProbeVideoEdit() = default;
    explicit ProbeVideoEdit(const MediaProbe::Limits& limits) : probe_(limits) {}

    MediaProbe::Result MeasureFile(const std::string& path) override {
        // The headers read fine, but the pictures cannot be decoded without the licence key.
        if (AsfHeader::isDrmProtected(path)) {
            MediaProbe::Result refused;
            refused.error = "the file is DRM protected";
            return refused;
        }
        return probe_.Probe(path);
    }

private:
    MediaProbe probe_;
};
