/*
 * Prepares a display and records its events so that tests can compare them as plain text. The
 * setup writes the strip's geometry and codes into the display's button table, and the log then
 * turns each signal into a name and a number, in the order raised.
 */
#include "DisplayHarness.h"

#include "StripLayout.h"

#include <iterator>

namespace display_test {

void ConfigureLikeMainWindow(TPlayerDisplay& display) {
    display.resize(673, 110);
    display.SetButtonTop(art::kStripTop);
    display.SetTextTop(27);
    for (std::size_t i = 0; i < std::size(art::kStripButtons); ++i) {
        const art::StripButton& b = art::kStripButtons[i];
        display.SetButton(static_cast<int>(i), b.centre_x, b.centre_y, b.hit_radius, b.margin,
                          b.alt_code, b.code);
    }
}

EventLog::EventLog(TPlayerDisplay& display) {
    // Builds one handler per signal. The connections have no receiver object to end them, so the
    // log must live as long as the display can raise events.
    const auto record = [this](const char* what) {
        return [this, what](TPlayerDisplay*, int value) {
            events.push_back(std::string(what) + " " + std::to_string(value));
        };
    };
    QObject::connect(&display, &TPlayerDisplay::OnButtonPress, record("press"));
    QObject::connect(&display, &TPlayerDisplay::OnButtonRelease, record("release"));
    QObject::connect(&display, &TPlayerDisplay::OnButtonClick, record("click"));
    QObject::connect(&display, &TPlayerDisplay::OnMovePlayPos, record("seek"));
}

} // namespace display_test
