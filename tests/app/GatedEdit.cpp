/*
 * Measuring blocks on one flag until Open sets it for good.
 */
#include "GatedEdit.h"

MediaProbe::Result GatedEdit::MeasureFile(const std::string& path) {
    waiting = true;
    open_.wait(false);
    return probe_.MeasureFile(path);
}

void GatedEdit::Open() {
    open_ = true;
    open_.notify_all();
}
