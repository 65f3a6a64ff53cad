// A PulseAudio server of the test program's own: started headless in a temporary folder with one
// null sink, whose monitor a SinkRecorder records, and stopped with this object (or with the test
// program, should it die). A test may kill it and start it again, at the same address. Made
// before the program starts any thread; started again later, it forks a process that does
// nothing but start the server. Used on one thread (not thread-safe).
#pragma once

#include <QTemporaryDir>
#include <string>
#include <sys/types.h>

class SoundServer {
public:
    static constexpr const char* kSink = "tessarline_null";

    // Starts the server and waits until it takes clients; running() tells whether it does.
    SoundServer();
    ~SoundServer();

    // Kills the server at once, as a crash would; its clients lose it.
    void kill();
    // Starts it again at the same address; true once it takes clients.
    bool start();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    bool running() const { return running_; }
    // Why it is not running.
    const std::string& error() const { return error_; }
    // Where clients find it, as PULSE_SERVER names it.
    std::string address() const;

private:
    std::string serverLog() const;
    bool serverAlive();

    QTemporaryDir folder_;
    pid_t server_ = -1;
    bool running_ = false;
    std::string error_;
};
