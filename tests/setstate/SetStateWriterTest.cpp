// The writer of remembered states on its own thread: a burst of states for one set costs one
// write while another is under way, nothing handed is lost, and failures come back to be told.
#include "SetStateWriter.h"

#include "QtPrinters.h"
#include "SetStateSamples.h"
#include "SetStateStore.h"

#include <QTemporaryDir>
#include <future>
#include <gtest/gtest.h>
#include <mutex>

namespace {

const QString kIdentity = "00112233445566778899aabbccddeeff";
const QString kOther = "ffeeddccbbaa99887766554433221100";

// The position serves as a tag: Recorder notes it alone, and it tells which of the states handed
// over was written.
SetState WithPosition(double position_s) {
    SetState state;
    state.last_position_s = position_s;
    return state;
}

// What the writer was asked to write, in order.
class Recorder {
public:
    // Runs on the writer's thread while the test may call Written(), hence the lock. A write that
    // is to fail is recorded as well.
    QString Write(const QString& identity, const SetState& state) {
        std::lock_guard lock(mutex_);
        written_.emplace_back(identity, state.last_position_s);
        return identity == failing_ ? QString("No space left on device") : QString();
    }
    std::vector<std::pair<QString, double>> Written() {
        std::lock_guard lock(mutex_);
        return written_;
    }
    // Set it before the writer is handed anything, as the test assigns it without the lock.
    QString failing_;

private:
    std::mutex mutex_;
    std::vector<std::pair<QString, double>> written_;
};

} // namespace

TEST(SetStateWriter, StatesHandedWhileAWriteIsUnderWayGatherIntoOne) {
    Recorder recorder;
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool first = true;
    // The function refers to the locals above, so the writer is declared after them and is
    // destroyed first.
    SetStateWriter writer([&](const QString& identity, const SetState& state) {
        // Only the first write stops here; a second set_value() on the same promise would throw.
        if (std::exchange(first, false)) {
            entered.set_value();
            released.wait(); // the disk is slow: every step below is handed meanwhile
        }
        return recorder.Write(identity, state);
    });
    writer.Hand(kIdentity, WithPosition(0.0));
    // Without this wait, step 1 could replace the state at 0.0 before its write began, and the
    // list expected below would differ.
    entered.get_future().wait();
    for (int step = 1; step <= 100; ++step)
        writer.Hand(kIdentity, WithPosition(step));
    writer.Hand(kOther, WithPosition(7.0));
    release.set_value();
    writer.Flush();

    using Written = std::vector<std::pair<QString, double>>;
    // 102 states handed, three written: steps 1 to 99 gave way to 100, while the other set kept
    // its own place.
    EXPECT_EQ(recorder.Written(), Written({{kIdentity, 0.0}, {kIdentity, 100.0}, {kOther, 7.0}}));
    EXPECT_TRUE(writer.TakeFailures().empty());
}

TEST(SetStateWriter, FailuresComeBackOnceEach) {
    Recorder recorder;
    recorder.failing_ = kOther;
    SetStateWriter writer([&](const QString& identity, const SetState& state) {
        return recorder.Write(identity, state);
    });
    writer.Hand(kOther, WithPosition(1.0));
    writer.Hand(kIdentity, WithPosition(2.0));
    // Both writes must be over before the failures are asked for.
    writer.Flush();
    const std::vector<SetStateWriter::Failure> failures = writer.TakeFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].identity, kOther);
    EXPECT_EQ(failures[0].error, "No space left on device");
    // Taking the failures also clears them.
    EXPECT_TRUE(writer.TakeFailures().empty());
}

TEST(SetStateWriter, WhatIsStillWaitingIsWrittenBeforeTheWriterGoes) {
    QTemporaryDir dir;
    const SetStateStore store(dir.path());
    {
        // No Flush here: the writer's destructor has to write what is waiting. Earlier samples may
        // be skipped, but the last one must reach the file.
        SetStateWriter writer(store);
        for (const auto& [label, state] : SampleStates())
            writer.Hand(kIdentity, state);
    }
    EXPECT_EQ(SetStateStore(dir.path()).Load(kIdentity), SampleStates().back().state);
}
