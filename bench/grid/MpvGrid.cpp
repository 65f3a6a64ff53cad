#include "MpvGrid.h"

#include "ProcessMemory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>
#include <cmath>
#include <unistd.h>

namespace {

// How long mpv may take to open the files and start, beyond the stretch it plays.
constexpr int kStartAllowanceMs = 60000;
// How long it may take to end once told to.
constexpr int kEndAllowanceMs = 10000;

// Waits for the first start of playing, then notes mpv's clock, CPU ticks, position and drop
// counts after the warm-up and again after the stretch and prints both on one line; it plays on,
// so that its memory can be read as it was playing, until it is told to end.
constexpr const char* kScript = R"lua(
local warm = tonumber(mp.get_opt("tessarline-warm"))
local seconds = tonumber(mp.get_opt("tessarline-seconds"))
local function ticks()
    local stat = io.open("/proc/self/stat")
    local text = stat:read("*a")
    stat:close()
    local fields = {}
    for field in text:match("%) (.*)"):gmatch("%S+") do
        fields[#fields + 1] = field
    end
    return tonumber(fields[12]) + tonumber(fields[13])
end
local function mark()
    return string.format("%.6f %d %.6f %d %d", mp.get_time(), ticks(),
        mp.get_property_number("time-pos", 0), mp.get_property_number("frame-drop-count", 0),
        mp.get_property_number("decoder-frame-drop-count", 0))
end
local started = false
mp.register_event("playback-restart", function()
    if started then return end
    started = true
    mp.add_timeout(warm, function()
        local from = mark()
        mp.add_timeout(seconds, function()
            io.write("tessarline-mpv " .. from .. " " .. mark() .. "\n")
            io.stdout:flush()
        end)
    end)
end)
)lua";

// Every cell's copy is a link of its own, so mpv opens each as a file of its own.
QStringList cellFiles(const QString& path, int channels, const QString& folder) {
    QStringList files = {path};
    const QString suffix = QFileInfo(path).suffix();
    for (int i = 1; i < channels; ++i) {
        const QString link = QDir(folder).filePath(QString("mpv-cell-%1.%2").arg(i).arg(suffix));
        QFile::remove(link);
        QFile::link(path, link);
        files << link;
    }
    return files;
}

// Every file's video scaled to a cell of the panel laid out as a square-ish grid and stacked, the
// first file's sound.
QString filterGraph(int channels, QSize panel) {
    const int columns = static_cast<int>(std::ceil(std::sqrt(double(channels))));
    const int rows = (channels + columns - 1) / columns;
    const int width = panel.width() / columns / 2 * 2;
    const int height = panel.height() / rows / 2 * 2;
    QStringList graph;
    QString stacked;
    QStringList layout;
    for (int i = 0; i < channels; ++i) {
        graph << QString("[vid%1]scale=%2:%3[c%4]").arg(i + 1).arg(width).arg(height).arg(i);
        stacked += QString("[c%1]").arg(i);
        layout << QString("%1_%2").arg(i % columns * width).arg(i / columns * height);
    }
    graph << stacked +
                 QString("xstack=inputs=%1:layout=%2[vo]").arg(channels).arg(layout.join('|'));
    graph << "[aid1]anull[ao]";
    return graph.join(';');
}

// The script's line of figures, waiting for it until deadline_ms; empty when mpv ended or the
// time ran out first.
QString figuresLine(QProcess& mpv, int deadline_ms) {
    QElapsedTimer since;
    since.start();
    QByteArray printed;
    while (true) {
        printed += mpv.readAllStandardOutput();
        const qsizetype at = printed.indexOf("tessarline-mpv ");
        const qsizetype end = at < 0 ? -1 : printed.indexOf('\n', at);
        if (end >= 0)
            return QString::fromUtf8(printed.mid(at, end - at));
        const qint64 left_ms = deadline_ms - since.elapsed();
        if (left_ms <= 0 || !mpv.waitForReadyRead(static_cast<int>(left_ms)))
            return {};
    }
}

} // namespace

QString mpvProgram() {
    return QStandardPaths::findExecutable("mpv");
}

std::optional<MpvGridRun> measureMpvGrid(const MpvGridPlay& play, const QString& folder,
                                         QString& why) {
    const QString program = mpvProgram();
    if (program.isEmpty()) {
        why = "mpv is not on PATH";
        return std::nullopt;
    }
    const QString script = QDir(folder).filePath("tessarline-mpv-grid.lua");
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(kScript) < 0) {
        why = "cannot write " + script;
        return std::nullopt;
    }
    file.close();
    const QStringList files = cellFiles(play.path, play.channels, folder);
    QStringList arguments = {"--no-config",
                             "--no-terminal",
                             "--vo=null",
                             "--ao=null",
                             "--speed=" + QString::number(play.rate),
                             "--vd-lavc-threads=" + QString::number(play.decoder_threads),
                             "--script=" + script,
                             QString("--script-opts=tessarline-warm=%1,tessarline-seconds=%2")
                                 .arg(play.warm_up_s)
                                 .arg(play.seconds),
                             "--lavfi-complex=" + filterGraph(play.channels, play.panel),
                             files.front()};
    for (int i = 1; i < files.size(); ++i)
        arguments << "--external-file=" + files[i];
    QProcess mpv;
    mpv.setStandardErrorFile(QProcess::nullDevice());
    mpv.start(program, arguments);
    const int timeout_ms =
        kStartAllowanceMs + static_cast<int>((play.warm_up_s + play.seconds) * 1000);
    const QString line = figuresLine(mpv, timeout_ms);
    const bool playing = mpv.state() == QProcess::Running;
    MpvGridRun run;
    if (playing) {
        run.resident_mb = benchsupport::residentMbOf(mpv.processId());
        run.threads = benchsupport::threadsOf(mpv.processId());
    }
    mpv.terminate();
    if (!mpv.waitForFinished(kEndAllowanceMs)) {
        mpv.kill();
        mpv.waitForFinished();
    }
    const QStringList values = line.split(' ', Qt::SkipEmptyParts);
    if (values.size() != 11) {
        why = playing && line.isEmpty()
                  ? QString("mpv did not finish in time")
                  : QString("mpv ended without its figures (exit code %1)").arg(mpv.exitCode());
        return std::nullopt;
    }
    const auto delta = [&](int field) {
        return values[6 + field].toDouble() - values[1 + field].toDouble();
    };
    const double wall_s = delta(0);
    if (wall_s <= 0.0) {
        why = "mpv measured no time";
        return std::nullopt;
    }
    run.cores = delta(1) / double(sysconf(_SC_CLK_TCK)) / wall_s;
    run.pace = delta(2) / wall_s;
    run.dropped_per_s = delta(3) / wall_s;
    run.decoder_dropped_per_s = delta(4) / wall_s;
    return run;
}
