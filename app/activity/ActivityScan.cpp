/*
 * Runs one ActivityScanner at a time and brings its reports to the window's thread. The scanner's
 * callbacks post notes into the mailbox; Take folds a batch of them into the progress and the
 * final report, then emits Changed once. A scanner is destroyed before the mailbox is emptied,
 * because until its threads are joined it could still post notes that would be taken for the next
 * scan's.
 */
#include "ActivityScan.h"

#include "ActivityStore.h"
#include "LogSafeText.h"
#include "Logger.h"

#include <algorithm>
#include <cmath>
#include <sched.h>
#include <thread>

namespace {

void Log(const QString& text) {
    LogText(LogSafeText(text.toStdString()));
}

} // namespace

// Four 1080p cells at 25 pictures a second take 4 cores, plus 1 makes 5: of 8 cores 3 are left,
// while 4 cores give -1, raised to 1. Unsigned arithmetic would wrap there, hence the doubles.
unsigned ActivityScan::ThreadsFor(unsigned cores, const std::vector<Decoding>& cells) {
    double pixels_per_s = 0.0;
    for (const Decoding& cell : cells)
        pixels_per_s += std::max(0.0, cell.pixels_per_s);
    const double playback = 1.0 + std::ceil(pixels_per_s / kPixelsPerCore_s);
    return static_cast<unsigned>(std::max(1.0, static_cast<double>(cores) - playback));
}

ActivityScan::ActivityScan(QString data_folder, QObject* parent)
    : QObject(parent), DataFolder(std::move(data_folder)),
      Mailbox(*this, [this](std::vector<Note> notes) { Take(std::move(notes)); }) {}

ActivityScan::~ActivityScan() {
    // The scanner's threads are joined before the mailbox they post into goes.
    Scanner.reset();
}

void ActivityScan::Start(std::vector<std::string> files, const QString& identity,
                         unsigned threads) {
    Stop();
    Files = std::move(files);
    ThreadCount = std::max(1u, threads);
    CurrentMap = std::make_shared<ActivityMap>(Files.size());
    Finished.reset();
    Log(QString("Finding activity in %1 channels on %2 threads")
            .arg(Files.size())
            .arg(ThreadCount));
    Launch(identity);
}

void ActivityScan::Launch(const QString& identity) {
    Identity = identity;
    Done = false;
    Fraction = 0.0;
    ActivityScanner::Options options;
    options.data_folder = Identity.isEmpty() ? QString() : DataFolder;
    options.identity = Identity;
    options.threads = ThreadCount;
    ActivityScanner::Callbacks callbacks;
    callbacks.progress = [this](double fraction) { Mailbox.Post({fraction, std::nullopt}); };
    // An empty note changes no field in Take and serves only to have Changed emitted.
    callbacks.updated = [this](std::size_t, double, double) {
        Mailbox.Post({std::nullopt, std::nullopt});
    };
    callbacks.finished = [this](const ActivityScanner::Report& report) {
        Mailbox.Post({std::nullopt, report});
    };
    Scanner = std::make_unique<ActivityScanner>(Files, CurrentMap, options, std::move(callbacks));
}

void ActivityScan::Stop() {
    Scanner.reset();
    Mailbox.Drop();
    Done = true;
}

void ActivityScan::Forget() {
    if (Identity.isEmpty())
        return;
    // Launch below overwrites Identity, so the one to forget is copied first.
    const QString identity = Identity;
    // Whatever the scan under way would keep, it keeps nothing now.
    if (Running()) {
        Scanner.reset();
        Mailbox.Drop();
        Launch(QString());
    }
    Identity.clear();
    // Comes after the old scanner is destroyed, which could otherwise write the cache again once
    // it was removed.
    const QString error = ActivityStore(DataFolder).forget(identity);
    if (!error.isEmpty())
        Log("Activity not forgotten: " + error);
}

void ActivityScan::Take(std::vector<Note> notes) {
    for (const Note& note : notes) {
        if (note.fraction)
            Fraction = std::max(Fraction, *note.fraction);
        // The end is not logged: it would come between whatever lines the user's keys write.
        if (note.finished) {
            Finished = note.finished;
            Done = true;
        }
    }
    emit Changed();
}
