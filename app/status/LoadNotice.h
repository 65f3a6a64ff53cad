// Says when, and how far, the grid shows fewer pictures than its recordings hold because the
// processor cannot decode them all: an item of the status badge while it lasts, a message and a
// log line when it starts and when it ends. UI thread only (not thread-safe).
#pragma once

#include "DecodeLoad.h"

#include <QString>
#include <cstdint>

class OnScreenMessage;

class LoadNotice {
public:
    LoadNotice(const DecodeLoad& load, OnScreenMessage& message);

    // On the window's display tick: looks whether the load changed.
    void Refresh();
    // The badge's item: "12 of 25 pictures a second" or "key frames only", empty while every
    // picture is shown.
    QString Text() const;

private:
    const DecodeLoad& Load;
    OnScreenMessage& Message;
    std::uint64_t ChangesSeen = 0;
    // What is said now: the pictures a second shown, 0 for every one.
    DecodeLoad::Reduction Said;
};
