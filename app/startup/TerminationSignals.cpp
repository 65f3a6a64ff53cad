/*
 * Carries a signal from its handler to the event loop through a socket pair: the handler writes
 * the signal's number as one byte, and the notifier wakes onSignal, which logs it and quits the
 * loop. The pair and the notifier exist before the handlers are installed, and the handlers are
 * taken down before the pair is closed.
 */
#include "TerminationSignals.h"

#include "Logger.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Written by the signal handler, read on the UI thread; a handler may only make async-safe calls.
int signal_pipe[2] = {-1, -1};

void onTerminationSignal(int signal_number) {
    const char byte = static_cast<char>(signal_number);
    [[maybe_unused]] const ssize_t ignored = ::write(signal_pipe[1], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    // Non-blocking at both ends: the handler cannot hang on a full socket, and the read loop in
    // onSignal ends once the socket is drained. If the pair cannot be made, the signals keep the
    // action they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signal_pipe) != 0)
        return;
    notifier_ = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::onSignal);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal_number, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP})
        ::signal(signal_number, SIG_DFL);
    for (int& fd : signal_pipe)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}

void TerminationSignals::onSignal() {
    char byte = 0;
    // Several signals may have come in before the loop got here: each byte read is logged, then
    // one quit follows.
    while (::read(signal_pipe[0], &byte, 1) == 1)
        LogMessage("Signal %d received, closing", byte);
    QCoreApplication::quit();
}
