// Measures what recognising a remembered set adds to opening it: SetIdentity of a 2 GB set and
// SetStateStore::Load of its state, with the set's pages in the page cache (as right after it was
// written or last opened) and, where the caches can be dropped, with nothing cached (as on the
// first open after a reboot). Prints the median of several runs and how much of the bytes read
// were in the cache before each run. The set is made in the temporary folder and removed again.
//
//   setstate_bench [--size-mib N] [--runs N] [--folder DIR]
#include "BenchFigures.h"
#include "SetIdentity.h"
#include "SetStateStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Writes size_mib MiB of bytes that never repeat, so no layer below can shortcut them.
bool MakeSet(const QString& path, qint64 size_mib) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::vector<quint64> block(1024 * 1024 / sizeof(quint64));
    quint64 state = 0x9E3779B97F4A7C15ull;
    for (qint64 i = 0; i < size_mib; ++i) {
        for (quint64& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        const auto bytes = static_cast<qint64>(block.size() * sizeof(quint64));
        if (file.write(reinterpret_cast<const char*>(block.data()), bytes) != bytes)
            return false;
    }
    return file.flush() && ::fsync(file.handle()) == 0;
}

// A state as a busy set has it: 16 shifted channels, 200 marks with notes, 4 zoomed cells.
SetState BusyState() {
    SetState state;
    for (int channel = 0; channel < 16; ++channel)
        state.SetOffsetMs(QString("camera %1").arg(channel + 1), (channel - 8) * 137);
    for (int mark = 0; mark < 200; ++mark)
        state.marks.Add(mark * 17.25, QString("mark %1: someone at the gate, \"north\"").arg(mark));
    for (int cell = 0; cell < 4; ++cell)
        state.zooms[cell * 3] = {2.0 + cell, 0.25, 0.75};
    state.last_position_s = 1234.5;
    state.audible_cell = 2;
    return state;
}

// The share of the pages of [offset, offset + length) of the file in the page cache.
double CachedShare(const QString& path, qint64 offset, qint64 length) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1.0;
    const long page = ::sysconf(_SC_PAGESIZE);
    void* map = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_SHARED, fd,
                       static_cast<off_t>(offset));
    ::close(fd);
    if (map == MAP_FAILED)
        return -1.0;
    std::vector<unsigned char> resident(static_cast<std::size_t>((length + page - 1) / page));
    double share = -1.0;
    if (::mincore(map, static_cast<std::size_t>(length), resident.data()) == 0) {
        std::size_t in = 0;
        for (const unsigned char r : resident)
            in += r & 1;
        share = static_cast<double>(in) / static_cast<double>(resident.size());
    }
    ::munmap(map, static_cast<std::size_t>(length));
    return share;
}

// The share of the bytes SetIdentity reads that are in the page cache.
double CachedShareOfEnds(const QString& path, qint64 size) {
    const qint64 edge = SetIdentity::kEdgeBytes;
    return (CachedShare(path, 0, edge) + CachedShare(path, size - edge, edge)) / 2.0;
}

// Empties the page cache of the whole system (root only); false when it cannot.
bool DropCaches() {
    ::sync();
    QFile control("/proc/sys/vm/drop_caches");
    return control.open(QIODevice::WriteOnly) && control.write("1\n") == 2 && control.flush();
}

struct Figures {
    std::vector<double> identity_ms, load_ms, total_ms, cached;
};

void Print(const char* label, const Figures& f) {
    std::printf("%-6s %10.2f %10.2f %10.2f %10.2f %12.0f%%\n", label,
                benchsupport::median(f.identity_ms), benchsupport::median(f.load_ms),
                benchsupport::median(f.total_ms), benchsupport::percentile(f.total_ms, 1.0),
                100.0 * benchsupport::median(f.cached));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qint64 size_mib = 2048;
    int runs = 5;
    QString folder = QDir::tempPath();
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--size-mib")
            size_mib = args[i + 1].toLongLong();
        else if (args[i] == "--runs")
            runs = args[i + 1].toInt();
        else if (args[i] == "--folder")
            folder = args[i + 1];
    }
    if (size_mib < 2 || runs < 1) {
        std::fprintf(stderr, "setstate_bench: --size-mib must be at least 2, --runs at least 1\n");
        return 2;
    }

    QTemporaryDir dir(QDir(folder).filePath("setstate_bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "setstate_bench: cannot make a folder in %s\n", qPrintable(folder));
        return 1;
    }
    const QString set_file = dir.filePath("set.zip");
    const auto made = Clock::now();
    if (!MakeSet(set_file, size_mib)) {
        std::fprintf(stderr, "setstate_bench: cannot write %lld MiB to %s\n", size_mib,
                     qPrintable(set_file));
        return 1;
    }
    std::printf("set of %lld MiB written in %.1f s to %s\n", size_mib,
                Ms(Clock::now() - made) / 1000.0, qPrintable(set_file));

    const SetStateStore store(dir.filePath("data"));
    const SetIdentity::Result first = SetIdentity::Of(set_file);
    const SetState state = BusyState();
    if (!first.error.isEmpty() || !store.Save(first.identity, state).isEmpty()) {
        std::fprintf(stderr, "setstate_bench: cannot remember the set: %s\n",
                     qPrintable(first.error));
        return 1;
    }
    const qint64 size = size_mib * 1024 * 1024;

    const auto measure = [&](bool cold, Figures& figures) {
        for (int run = 0; run < runs; ++run) {
            if (cold && !DropCaches())
                return false;
            figures.cached.push_back(CachedShareOfEnds(set_file, size));
            const auto start = Clock::now();
            const SetIdentity::Result identity = SetIdentity::Of(set_file);
            const auto identified = Clock::now();
            const std::optional<SetState> loaded = store.Load(identity.identity);
            const auto end = Clock::now();
            if (identity.identity != first.identity || loaded != state) {
                std::fprintf(stderr, "setstate_bench: the set was not recognised\n");
                std::exit(1);
            }
            figures.identity_ms.push_back(Ms(identified - start));
            figures.load_ms.push_back(Ms(end - identified));
            figures.total_ms.push_back(Ms(end - start));
        }
        return true;
    };

    std::printf("identity + load of a remembered set, median of %d runs (ms); state file %lld "
                "bytes\n",
                runs, static_cast<long long>(QFile(store.PathFor(first.identity)).size()));
    std::printf("%-6s %10s %10s %10s %10s %13s\n", "cache", "identity", "load", "total", "worst",
                "ends cached");
    Figures warm;
    measure(false, warm);
    Print("warm", warm);
    Figures cold;
    if (measure(true, cold))
        Print("cold", cold);
    else
        std::printf("cold   skipped: cannot write /proc/sys/vm/drop_caches (needs root)\n");
    return 0;
}
