/*
 * Takes each update request the window gets as a paint pass and reads the media time of the
 * picture every cell holds at that moment. A pass that counts adds one spread and updates the
 * per-cell counts of picture changes. The take functions hand these over and leave empty lists
 * behind.
 */
#include "PassSampler.h"

#include "MediaGridPlayer.h"
#include "ScreenGrid.h"
#include "TimingRules.h"
#include "VideoWidget.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <utility>

PassSampler::PassSampler(QWidget& window, ScreenGrid& grid) : grid_(grid) {
    window.installEventFilter(this);
    clock_.start();
}

void PassSampler::settle() {
    counted_from_ms_ = clock_.elapsed() + kSettleMs;
}

std::vector<double> PassSampler::takeSpreads() {
    return std::exchange(spreads_ms_, {});
}

std::vector<int> PassSampler::takePictureCounts() {
    return std::exchange(picture_counts_, {});
}

std::vector<double> PassSampler::shown() const {
    std::vector<double> positions;
    for (const ScreenCell& cell : grid_.GetCells()) {
        const VideoPicturePtr picture =
            static_cast<MediaGridPlayer&>(*cell.Player).videoWidget()->picture();
        positions.push_back(picture ? picture->position_s : -1.0);
    }
    return positions;
}

bool PassSampler::allShowFrameHolding(double at, double frame_s) const {
    // A 40 ms frame at 2.00 s holds instants from 2.00 s to 2.04 s, both ends moved earlier by the
    // tolerance; a grid without cells passes.
    const std::vector<double> positions = shown();
    return std::all_of(positions.begin(), positions.end(), [&](double p) {
        return p >= 0.0 && p <= at + timing::kSameInstantSeconds &&
               at < p + frame_s - timing::kSameInstantSeconds;
    });
}

bool PassSampler::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::UpdateRequest && counting_ &&
        clock_.elapsed() >= counted_from_ms_ && grid_.GetState() == GridState::Playing) {
        std::vector<double> positions = shown();
        // A cell without a picture reads -1, which would distort the spread, so the whole pass is
        // left out.
        if (!positions.empty() &&
            std::all_of(positions.begin(), positions.end(), [](double p) { return p >= 0.0; })) {
            last_shown_s_.resize(positions.size(), -1.0);
            // After a take the counts grow again from 0 while last_shown_s_ stays, so a picture
            // still showing is not counted twice.
            picture_counts_.resize(positions.size(), 0);
            for (std::size_t i = 0; i < positions.size(); ++i)
                if (positions[i] != std::exchange(last_shown_s_[i], positions[i]))
                    ++picture_counts_[i];
            // Shifts are added after the counting, so changing them makes no picture look new.
            for (std::size_t i = 0; i < positions.size() && i < shifts_s_.size(); ++i)
                positions[i] += shifts_s_[i];
            const auto [low, high] = std::minmax_element(positions.begin(), positions.end());
            spreads_ms_.push_back((*high - *low) * 1000.0);
        }
    }
    return QObject::eventFilter(watched, event);
}
