// Measures the whole viewer: the time from OpenFile to every cell showing its first picture for a
// 16-channel stored zip of CIF recordings, and the resident memory of the process while those 16
// channels play. The channels are camera-like footage (FFmpeg's testsrc2: motion and detail),
// encoded by the ffmpeg program. Run it under xvfb-run (or with QT_QPA_PLATFORM=offscreen).
// Options: --runs N (opens, default 7), --seconds N (playing before memory is read, default 20).
#include "BenchFigures.h"
#include "Footage.h"
#include "MediaGridPlayer.h"
#include "ProcessMemory.h"
#include "ScreenGrid.h"
#include "TViewerMainF.h"
#include "TessarlineApplication.h"
#include "VideoWidget.h"
#include "ZipFixture.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kChannels = 16;
constexpr int kChannelSeconds = 20;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the set: kChannels stored copies of one channel. Its entries are freed on return, so
// they do not count in the viewer's memory.
std::string WriteSet(const std::string& zip, const std::string& channel_bytes) {
    std::vector<zipfixture::Entry> entries;
    for (int i = 1; i <= kChannels; ++i) {
        zipfixture::Entry entry;
        entry.name = "camera " + std::to_string(i) + ".wmv";
        entry.data = channel_bytes;
        entry.store = true;
        entries.push_back(entry);
    }
    return zipfixture::writeZip(zip, entries);
}

bool EveryCellHasAPicture() {
    const std::vector<ScreenCell>& cells = TheScreenGrid->GetCells();
    if (cells.empty())
        return false;
    for (const ScreenCell& cell : cells) {
        const auto* player = dynamic_cast<const MediaGridPlayer*>(cell.Player.get());
        if (!player || !player->videoWidget() || !player->videoWidget()->picture())
            return false;
    }
    return true;
}

void ProcessFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char** argv) {
    int runs = 7;
    int seconds = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::string(argv[i]) == "--seconds")
            seconds = std::max(1, std::atoi(argv[i + 1]));
    }
    TessarlineApplication app(argc, argv);
    app.SetTitle("Tessarline");
    QTemporaryDir folder;
    qputenv("XDG_DATA_HOME", folder.filePath("data").toUtf8());

    const std::string channel = folder.filePath("channel.wmv").toStdString();
    benchsupport::FootageSpec footage;
    footage.duration_s = kChannelSeconds;
    footage.video_kbps = 880;
    footage.key_frame_interval_frames = 25;
    footage.sound = true;
    if (const QString why = benchsupport::encodeFootage(QString::fromStdString(channel), footage);
        !why.isEmpty()) {
        std::fprintf(stderr, "the channels could not be encoded: %s\n", qPrintable(why));
        return 1;
    }
    const std::string zip = folder.filePath("sixteen.zip").toStdString();
    if (const std::string error = WriteSet(zip, ReadAll(channel)); !error.empty()) {
        std::fprintf(stderr, "cannot write the set: %s\n", error.c_str());
        return 1;
    }

    TViewerMainF form({});
    form.show();
    ProcessFor(500);
    const double idle_rss_mb = benchsupport::residentMb();

    std::vector<double> open_ms;
    std::vector<double> first_picture_ms;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        if (!form.OpenFile(zip)) {
            std::fprintf(stderr, "the set did not open\n");
            return 1;
        }
        open_ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        while (!EveryCellHasAPicture() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!EveryCellHasAPicture()) {
            std::fprintf(stderr, "not every cell showed a picture\n");
            return 1;
        }
        first_picture_ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        ProcessFor(1000);
    }
    std::printf("open %d x CIF, stored zip of %.1f MB: OpenFile to every cell's first picture "
                "median %.0f ms (worst %.0f ms; OpenFile itself %.0f ms) over %d opens\n",
                kChannels, std::filesystem::file_size(zip) / 1e6,
                benchsupport::median(first_picture_ms),
                *std::max_element(first_picture_ms.begin(), first_picture_ms.end()),
                benchsupport::median(open_ms), runs);

    // The last set opened plays on; memory is read once a second after the first few seconds.
    ProcessFor(3000);
    std::vector<double> rss_mb;
    for (int s = 0; s < seconds; ++s) {
        ProcessFor(1000);
        rss_mb.push_back(benchsupport::residentMb());
    }
    std::printf(
        "resident memory playing %d x CIF in a %dx%d window: median %.0f MB, highest "
        "%.0f MB, peak of the process %.0f MB (the window alone, before opening: %.0f MB)\n",
        kChannels, form.width(), form.height(), benchsupport::median(rss_mb),
        *std::max_element(rss_mb.begin(), rss_mb.end()), benchsupport::peakResidentMb(),
        idle_rss_mb);
    return 0;
}
