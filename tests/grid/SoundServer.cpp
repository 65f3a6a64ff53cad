/*
 * Runs a private PulseAudio server as a child process and tracks its life through server_, which
 * holds the child's pid, or -1 when there is none to signal or wait for. Starting builds arguments
 * and environment, forks, then polls until a SinkRecorder can connect to the null sink's monitor.
 * The liveness check also reaps an exited child, so the start loop, kill() and the destructor all
 * go through it before they act on the pid. Socket and log sit in one temporary folder that
 * outlives restarts, which keeps the address the same.
 */
#include "SoundServer.h"

#include "SinkRecorder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

SoundServer::SoundServer() {
    start();
}

bool SoundServer::start() {
    running_ = false;
    error_.clear();
    const QString program = QStandardPaths::findExecutable("pulseaudio");
    if (program.isEmpty()) {
        error_ = "pulseaudio is not installed (scripts/setup.sh installs it)";
        return false;
    }
    if (!folder_.isValid()) {
        error_ = "no temporary folder for the sound server";
        return false;
    }
    const std::string folder = folder_.path().toStdString();
    // A killed server leaves its socket behind.
    QFile::remove(folder_.filePath("native"));
    // With -n the default script is skipped, so just the two modules named here are loaded. Their
    // order matters: the wait below takes the socket as a sign that the sink exists. The sink runs
    // at the recorder's rate, which spares the monitor stream any resampling.
    const std::vector<std::string> arguments = {
        program.toStdString(), "-n", "--daemonize=no", "--use-pid-file=no", "--system=no",
        "--disable-shm=yes", "--realtime=no", "--high-priority=no",
        // Should even the signal below be lost, the server leaves once its clients are gone.
        "--exit-idle-time=30", "--log-target=stderr",
        "--load=module-null-sink sink_name=" + std::string(kSink) +
            " rate=" + std::to_string(SinkRecorder::kRateHz) + " channels=2",
        "--load=module-native-protocol-unix auth-anonymous=1 socket=" + folder + "/native"};
    // Everything the server keeps (cookie, state, runtime files) goes into the folder.
    const std::vector<std::string> own = {"HOME=",           "XDG_RUNTIME_DIR=", "XDG_CONFIG_HOME=",
                                          "XDG_STATE_HOME=", "XDG_CACHE_HOME=",  "PULSE_SERVER="};
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable)
        if (std::none_of(own.begin(), own.end(), [&](const std::string& name) {
                // The names end in "=", so "HOME=" drops HOME itself but keeps a variable such as
                // HOMEPAGE.
                return std::string_view(*variable).starts_with(name);
            }))
            environment.emplace_back(*variable);
    // Stops one short of the end: PULSE_SERVER is removed from the inherited variables but not set
    // again.
    for (std::size_t k = 0; k + 1 < own.size(); ++k)
        environment.push_back(own[k] + folder);
    // Everything the child needs is made before it is forked.
    std::vector<char*> argv;
    // The pointers borrow from arguments and environment, so neither vector may change between
    // here and the exec.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    const std::string log = folder + "/server.log";
    server_ = ::fork();
    if (server_ == 0) {
        // A test program that dies takes its server with it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The descriptor closes itself at exec, while the copies made by dup2 stay open as the
        // server's output.
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(out, STDERR_FILENO) < 0 ||
            ::chdir(folder.c_str()) < 0)
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (server_ < 0) {
        error_ = std::string("pulseaudio did not start: ") + std::strerror(errno);
        return false;
    }
    // The socket is made after the sink: once a recorder connects, the server is ready.
    QDeadlineTimer deadline(15000);
    // A child that exits early, say with 127 because exec failed, ends the wait at once instead of
    // after 15 seconds.
    while (!deadline.hasExpired() && serverAlive()) {
        if (QFile::exists(folder_.filePath("native")) &&
            SinkRecorder(address(), std::string(kSink) + ".monitor").connected()) {
            running_ = true;
            return true;
        }
        QThread::msleep(20);
    }
    error_ = "pulseaudio did not come up: " + serverLog();
    return false;
}

void SoundServer::kill() {
    running_ = false;
    if (!serverAlive())
        return;
    ::kill(server_, SIGKILL);
    ::waitpid(server_, nullptr, 0);
    server_ = -1;
}

// Asks politely first and polls for up to five seconds; a server still running then is killed.
SoundServer::~SoundServer() {
    if (!serverAlive())
        return;
    ::kill(server_, SIGTERM);
    QDeadlineTimer deadline(5000);
    while (serverAlive() && !deadline.hasExpired())
        QThread::msleep(10);
    if (serverAlive())
        kill();
}

bool SoundServer::serverAlive() {
    if (server_ <= 0)
        return false;
    // Zero means the child still runs. Otherwise it has just been reaped or cannot be waited for,
    // and the pid is forgotten because the system may give it to another process.
    if (::waitpid(server_, nullptr, WNOHANG) == 0)
        return true;
    server_ = -1;
    return false;
}

std::string SoundServer::address() const {
    return "unix:" + folder_.filePath("native").toStdString();
}

std::string SoundServer::serverLog() const {
    QFile log(folder_.filePath("server.log"));
    return log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string();
}
