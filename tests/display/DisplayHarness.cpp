#include "DisplayHarness.h"

namespace display_test {

void ConfigureLikeMainWindow(TPlayerDisplay& display) {
    display.resize(673, 110);
    display.SetButtonTop(3);
    display.SetTextTop(27);
    display.SetButton(0, 25, 41, 19, 3, 0, 0);
    display.SetButton(1, 85, 40, 30, 3, 1, 1);
    display.SetButton(2, 146, 41, 19, 3, 2, 2);
    display.SetButton(3, 190, 41, 19, 3, 4, 3);
    display.SetButton(4, 234, 41, 19, 3, 3, -1);
}

EventLog::EventLog(TPlayerDisplay& display) {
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
