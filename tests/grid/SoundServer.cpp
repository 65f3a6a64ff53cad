#include "SoundServer.h"

#include "SinkRecorder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>

SoundServer::SoundServer() {
    const QString program = QStandardPaths::findExecutable("pulseaudio");
    if (program.isEmpty()) {
        error_ = "pulseaudio is not installed (scripts/setup.sh installs it)";
        return;
    }
    if (!folder_.isValid()) {
        error_ = "no temporary folder for the sound server";
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Everything the server keeps (cookie, state, runtime files) goes into the folder.
    for (const char* name :
         {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        environment.insert(name, folder_.path());
    environment.remove("PULSE_SERVER");
    server_.setProcessEnvironment(environment);
    server_.setWorkingDirectory(folder_.path());
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.setStandardOutputFile(folder_.filePath("server.log"));
    // A test program that dies takes its server with it.
    server_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    server_.start(program,
                  {"-n", "--daemonize=no", "--use-pid-file=no", "--system=no", "--disable-shm=yes",
                   "--realtime=no", "--high-priority=no",
                   // Should even the signal be lost, the server leaves once its clients are gone.
                   "--exit-idle-time=30", "--log-target=stderr",
                   QString("--load=module-null-sink sink_name=%1 rate=%2 channels=2")
                       .arg(kSink)
                       .arg(SinkRecorder::kRateHz),
                   "--load=module-native-protocol-unix auth-anonymous=1 socket=" +
                       folder_.filePath("native")});
    if (!server_.waitForStarted(5000)) {
        error_ = "pulseaudio did not start: " + server_.errorString().toStdString();
        return;
    }
    // The socket is made after the sink: once a recorder connects, the server is ready.
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && server_.state() == QProcess::Running) {
        if (QFile::exists(folder_.filePath("native")) &&
            SinkRecorder(address(), std::string(kSink) + ".monitor").connected()) {
            running_ = true;
            return;
        }
        QThread::msleep(20);
    }
    error_ = "pulseaudio did not come up: " + serverLog();
}

SoundServer::~SoundServer() {
    if (server_.state() == QProcess::NotRunning)
        return;
    server_.terminate();
    if (!server_.waitForFinished(5000)) {
        server_.kill();
        server_.waitForFinished(5000);
    }
}

std::string SoundServer::address() const {
    return "unix:" + folder_.filePath("native").toStdString();
}

std::string SoundServer::serverLog() const {
    QFile log(folder_.filePath("server.log"));
    return log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string();
}
