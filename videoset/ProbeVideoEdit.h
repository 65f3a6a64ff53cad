// The measuring component of the application: reads a file's headers with the media probe, and
// refuses what the player would refuse to play. Thread-safe: holds only the probe's fixed limits.
#pragma once

#include "AsfHeader.h"
#include "LogSafeText.h"
#include "Logger.h"
#include "MediaProbe.h"
#include "VideoEdit.h"

class ProbeVideoEdit final : public VideoEdit {
public:
    ProbeVideoEdit() = default;
    explicit ProbeVideoEdit(const MediaProbe::Limits& limits) : probe_(limits) {}

    MediaProbe::Result MeasureFile(const std::string& path) override {
        // Measured first: the probe refuses what is not a regular file before anything reads it.
        MediaProbe::Result measured = probe_.Probe(path);
        // The headers read fine, but the pictures cannot be decoded without the licence key.
        if (measured.ok && AsfHeader::isDrmProtected(path)) {
            measured = {};
            measured.error = AsfHeader::kProtectedReason;
        }
        if (measured.ok && measured.duration_from_data)
            LogMessage("Duration of %s measured from its data: %0.2f s", LogSafeText(path).c_str(),
                       measured.duration_s);
        return measured;
    }

private:
    MediaProbe probe_;
};
