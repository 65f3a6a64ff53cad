// Measures recordings like the real component once the test lets it, so that a load lasts exactly
// as long as the test holds it. Thread-safe: the load's worker waits, the test's thread opens.
#pragma once

#include "ProbeVideoEdit.h"
#include "VideoEdit.h"

#include <atomic>
#include <string>

class GatedEdit : public VideoEdit {
public:
    MediaProbe::Result MeasureFile(const std::string& path) override;
    // Lets every measure waiting and to come go on.
    void Open();

    // A measure has started waiting.
    std::atomic<bool> waiting{false};

private:
    ProbeVideoEdit probe_;
    std::atomic<bool> open_{false};
};
