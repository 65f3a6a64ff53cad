/*
 * Follows the change counter of the decode load and keeps the reduction last read in Said. A
 * message and a log line are given only when Said goes from every picture to fewer or back; Text
 * makes the badge's item from the same Said.
 */
#include "LoadNotice.h"

#include "Logger.h"
#include "OnScreenMessage.h"

#include <cmath>

namespace {

bool Fewer(const DecodeLoad::Reduction& reduction) {
    return reduction.key_frames_only || reduction.pictures_per_s > 0.0;
}

// Adding 1e-6 before rounding down keeps a rate computed as 11.9999999 at 12, while the recorded
// rate is rounded to the nearest: 29.97 gives 30.
QString Shown(const DecodeLoad::Reduction& reduction) {
    if (reduction.key_frames_only)
        return "key frames only";
    // Rounded down: a grid that shows 12.5 a second never claims 13.
    return QString("%1 of %2 pictures a second")
        .arg(static_cast<int>(std::floor(reduction.pictures_per_s + 1e-6)))
        .arg(static_cast<int>(std::lround(reduction.recorded_per_s)));
}

} // namespace

LoadNotice::LoadNotice(const DecodeLoad& load, OnScreenMessage& message)
    : Load(load), Message(message) {}

void LoadNotice::Refresh() {
    const std::uint64_t changes = Load.changes();
    if (changes == ChangesSeen)
        return;
    ChangesSeen = changes;
    const DecodeLoad::Reduction latest = Load.latest();
    const bool was_fewer = Fewer(Said);
    const bool fewer = Fewer(latest);
    // Stored on each change, so a further drop, say from 12 to 8 pictures a second, alters Text
    // without a new message.
    Said = latest;
    if (fewer && !was_fewer) {
        const QString text =
            "Showing " + Shown(latest) + ": the processor cannot decode every picture in time";
        Message.Show(text);
        LogText(text.toStdString());
    } else if (!fewer && was_fewer) {
        Message.Show("Showing every picture again");
        LogText("Showing every picture again");
    }
}

QString LoadNotice::Text() const {
    return Fewer(Said) ? Shown(Said) : QString();
}
