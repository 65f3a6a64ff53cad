// Answers the next box a key opens from inside its event loop, as a user would: a text typed into
// a text box, or offsets into the offsets box, and accepted. UI thread only.
#pragma once

#include "WindowTestSupport.h"

#include <QString>
#include <memory>
#include <vector>

class InputAnswer {
public:
    explicit InputAnswer(QString text);
    explicit InputAnswer(std::vector<double> offsets_ms);

    bool Answered() const { return answered_; }

private:
    bool Answer();

    QString text_;
    std::vector<double> offsets_ms_;
    bool answered_ = false;
    std::unique_ptr<windowtest::Poller> poller_;
};
