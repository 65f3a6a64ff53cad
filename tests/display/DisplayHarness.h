// Helpers for driving and rendering a transport strip in tests. UI thread only.
#pragma once

#include "TPlayerDisplay.h"
#include "WidgetTestKit.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <array>
#include <string>
#include <vector>

namespace display_test {

inline const QColor kBackground(64, 64, 64);
inline const QColor kWhite(255, 255, 255);
inline const QColor kUnplayed(120, 108, 86);
inline const QColor kPauseOutline(80, 80, 80);

// Counts every repaint request the display makes.
class CountingDisplay : public TPlayerDisplay {
public:
    int invalidations = 0;

protected:
    void Invalidate() override {
        ++invalidations;
        TPlayerDisplay::Invalidate();
    }
};

// Restores the unit-wide button table when a test ends, so tests stay independent.
class ButtonTableGuard {
public:
    ButtonTableGuard() : saved_(DisplayButtons) {}
    ~ButtonTableGuard() { DisplayButtons = saved_; }
    ButtonTableGuard(const ButtonTableGuard&) = delete;
    ButtonTableGuard& operator=(const ButtonTableGuard&) = delete;

private:
    std::array<DisplayButton, kDisplayButtonEntries> saved_;
};

// The main window's setup: 673 x 110, button top 3, text top 27 and its five table entries.
void ConfigureLikeMainWindow(TPlayerDisplay& display);

// Records every display event as "press 1", "release 1", "click 1" or "seek 1802".
class EventLog {
public:
    explicit EventLog(TPlayerDisplay& display);
    std::vector<std::string> events;
};

using widget_test::Move;
using widget_test::PixelAt;
using widget_test::Press;
using widget_test::Release;
using widget_test::Render;
using widget_test::WriteSolidPng;

} // namespace display_test
