// The set's memory on a grid of scripted players: what it keeps is written on the writer's thread,
// never on the UI thread, a burst of offset steps with 100,000 marks costs one write while another
// is under way, and a write that fails is said on screen and logged.
#include "SetMemory.h"

#include "GridFixture.h"
#include "NativeName.h"
#include "SetIdentity.h"
#include "SetStateStore.h"
#include "ShownChannels.h"

#include <QFile>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

constexpr double kFrame_s = 0.04;

// The writes a memory was given to make, with the thread each was made on.
class WriteLog {
public:
    explicit WriteLog(const QString& folder) : store_(folder) {}

    // Writes as the memory's own store would; the writes off the test's thread wait for
    // Release, as on a slow disk.
    SetStateWriter::Write Writer() {
        return [this](const QString& identity, const SetState& state) {
            if (std::this_thread::get_id() != test_thread_)
                released_.wait();
            std::lock_guard lock(mutex_);
            threads_.push_back(std::this_thread::get_id());
            return failure_.isEmpty() ? store_.Save(identity, state) : failure_;
        };
    }
    void Release() { release_.set_value(); }
    std::vector<std::thread::id> Threads() {
        std::lock_guard lock(mutex_);
        return threads_;
    }
    // What every write answers from now on; empty: it writes.
    void Answer(const QString& failure) {
        std::lock_guard lock(mutex_);
        failure_ = failure;
    }

private:
    SetStateStore store_;
    const std::thread::id test_thread_ = std::this_thread::get_id();
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    std::mutex mutex_;
    std::vector<std::thread::id> threads_;
    QString failure_;
};

class SetMemoryTest : public GridFixture {
protected:
    SetMemoryTest() : writes_(folder_.path()) {}

    // A set of two channels shown and recognised by the memory, whose writes go to writes_.
    std::unique_ptr<SetMemory> Remembering(SetStateWriter::Write write) {
        Load({320.0, 320.0});
        for (VideoChannel& channel : set_.Channels)
            channel.FrameRate_hz = 1.0 / kFrame_s;
        QFile file(SetFile());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the set's own bytes");
        file.close();
        auto memory = std::make_unique<SetMemory>(
            *grid_, channels_, [](unsigned) { return nullptr; }, folder_.path(),
            [this](const QString& text) { said_.push_back(text); }, std::move(write));
        memory->Recall(SetFile(), {SetFile()});
        EXPECT_TRUE(memory->Remembering());
        return memory;
    }
    QString SetFile() const { return folder_.filePath("set.wmv"); }

    WriteLog writes_;
    ShownChannels channels_{*grid_, set_};
    std::vector<QString> said_;
};

TEST_F(SetMemoryTest, AHeldOffsetKeyWithManyMarksNeverWritesOnTheUiThread) {
    std::unique_ptr<SetMemory> memory = Remembering(writes_.Writer());
    for (int i = 0; i < 100'000; ++i)
        memory->Marks().Add(i * 0.003, "mark " + QString::number(i));
    memory->MarksChanged();
    // The disk is slow: a five-second hold of a step key, 25 steps a second, is handed meanwhile,
    // each step kept as the session keeps it.
    constexpr int kSteps = 125;
    for (int step = 1; step <= kSteps; ++step) {
        grid_->SetOffsets({0.0, step * kFrame_s});
        memory->Keep();
    }
    EXPECT_TRUE(writes_.Threads().empty()) << "a step waited for a write";
    writes_.Release();
    memory->Flush();

    const std::vector<std::thread::id> threads = writes_.Threads();
    // The marks, then every step in one; or, when the writer took its first state late, that one.
    EXPECT_GE(threads.size(), 1u);
    EXPECT_LE(threads.size(), 2u);
    for (const std::thread::id thread : threads)
        EXPECT_NE(thread, std::this_thread::get_id());
    memory.reset();
    const std::optional<SetState> kept =
        SetStateStore(folder_.path()).Load(SetIdentity::Of(SetFile()).identity);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->marks.Size(), 100'000u);
    EXPECT_EQ(kept->OffsetMs("ch1"), 5000);
    EXPECT_TRUE(said_.empty());
}

// A set's name whose bytes are no UTF-8 is logged with those bytes as \xNN, as the log writes
// every such name, not as a character that stands for any byte.
TEST_F(SetMemoryTest, ASetNameThatIsNoUtf8IsLoggedByItsBytes) {
    std::unique_ptr<SetMemory> memory = Remembering(writes_.Writer());
    const QString gone = NativeName::Decode(folder_.filePath("caf").toStdString() + "\xe9.wmv");
    EXPECT_FALSE(memory->Recall(gone, {gone}));
    const std::vector<std::string> lines = Log();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind(
                  "Not remembering " + folder_.filePath("caf").toStdString() + "\\xe9.wmv: ", 0),
              0u)
        << lines.back();
}

TEST_F(SetMemoryTest, AWriteThatFailsIsSaidOnScreenAndLoggedAndTriedAgain) {
    writes_.Answer("No space left on device");
    writes_.Release();
    std::unique_ptr<SetMemory> memory = Remembering(writes_.Writer());
    memory->Marks().Add(12.0, "door opens");
    memory->MarksChanged();
    memory->Flush();
    const QString text = "Could not remember the set's state: No space left on device";
    EXPECT_EQ(said_, std::vector<QString>{text});
    EXPECT_EQ(Count(text.toStdString()), 1);

    // Nothing changed since, but the file does not hold it: the next keeping writes again.
    writes_.Answer({});
    memory->Tick(SetMemory::kKeepInterval_ms);
    memory->Flush();
    EXPECT_EQ(writes_.Threads().size(), 2u);
    EXPECT_EQ(said_.size(), 1u);
}

} // namespace
