/*
 * Keeps an activity scan going in rounds over the same files: when a change signal finds the scan
 * stopped, the round is added to the total and the next one starts. The rate adds the running
 * round's progress to the finished rounds. The CPU figure is worked out by subtraction, from the
 * process total and the threads still alive.
 */
#include "ScanBeside.h"

#include "ActivityScan.h"
#include "CpuMeter.h"
#include "MediaProbe.h"
#include "UsableCores.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <unistd.h>

namespace {

// The name the scanner gives its threads.
constexpr const char* kScanThread = "activity";

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// User and system CPU seconds of one thread, from its stat line (fields 14 and 15, after the
// name in brackets, which may hold spaces).
double ThreadCpuSeconds(const QString& task) {
    QFile stat(task + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray line = stat.readAll();
    // Skipping the last bracket and the space after it puts field n at index n - 3, so utime is at
    // 11 and stime at 12.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // After the name: state is field 3, utime field 14 and stime field 15.
    if (fields.size() < 13)
        return 0.0;
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace

ScanBeside::ScanBeside(std::vector<std::string> files,
                       const std::vector<double>& cells_pixels_per_s)
    : Files(std::move(files)), Scan(std::make_unique<ActivityScan>(QString())) {
    std::vector<ActivityScan::Decoding> cells;
    for (const double pixels : cells_pixels_per_s)
        cells.push_back({pixels});
    ThreadCount = ActivityScan::ThreadsFor(static_cast<unsigned>(UsableCores::count()), cells);
    // The parameter has been moved from by now, so the member is read.
    for (const std::string& file : Files)
        Round_s += MediaProbe().Probe(file).duration_s;
    QObject::connect(Scan.get(), &ActivityScan::Changed, Scan.get(), [this] {
        if (Scan->Running())
            return;
        Measured_s += Round_s;
        Round();
    });
    // The clock starts after the probing, which would otherwise lower the rate.
    Started_s = WallSeconds();
    Round();
}

// Defined here because unique_ptr needs the complete ActivityScan to delete it.
ScanBeside::~ScanBeside() = default;

void ScanBeside::Round() {
    Scan->Start(Files, QString(), ThreadCount);
}

double ScanBeside::ChannelSecondsPerSecond() const {
    // With rounds of 2400 s, one finished and the next half done after 100 s, the result is 3600 /
    // 100 = 36.
    const double round_done = Round_s * (Scan->Running() ? Scan->Progress() : 0.0);
    return (Measured_s + round_done) / std::max(1e-9, WallSeconds() - Started_s);
}

double ScanBeside::OtherCpuSeconds() {
    double others_alive_s = 0.0;
    const QDir tasks("/proc/self/task");
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString task = tasks.filePath(tid);
        QFile comm(task + "/comm");
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() != kScanThread)
            others_alive_s += ThreadCpuSeconds(task);
    }
    // A process total of 50 s with 30 s in living threads of other names leaves 20 s.
    return CpuMeter::processCpuSeconds() - others_alive_s;
}
