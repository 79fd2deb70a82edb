/*
 * Carries SIGTERM and SIGHUP out of the signal handler, where few calls are allowed, into the Qt
 * event loop. The handler writes a byte into index 0 of a socket pair; a notifier on index 1 wakes
 * read(), which emits received() for each byte. The pair is file-wide because a handler is given
 * no object to work on.
 */
#include "platform/TerminationSignal.h"

#include <QSocketNotifier>

#include <csignal>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace tessaly {

namespace {

// The write end is used by the handler, the read end by the event loop.
int terminationPipe[2] = {-1, -1};

const int terminationSignals[] = {SIGTERM, SIGHUP};

extern "C" void onTerminationSignal(int)
{
    // Only what is safe in a handler: one write, errno kept.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(terminationPipe[0], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignal::TerminationSignal(QObject* parent)
    : QObject(parent)
{
    // Non-blocking at both ends: the handler can't stall on a full buffer, and read() can drain
    // until nothing is left.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, terminationPipe) != 0) {
        qWarning("tessaly: no pipe for termination signals: they end the application at once");
        terminationPipe[0] = terminationPipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(terminationPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignal::read);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Installed last, so the handler never runs before the pair exists.
    for (const int signal : terminationSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignal::~TerminationSignal()
{
    // Negative when the constructor got no pair and so installed no handlers.
    if (terminationPipe[0] < 0)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // Default actions come back before the descriptors close; otherwise a late signal could write
    // into a closed or reused one.
    for (const int signal : terminationSignals)
        ::sigaction(signal, &action, nullptr);
    delete m_notifier;
    ::close(terminationPipe[0]);
    ::close(terminationPipe[1]);
    terminationPipe[0] = terminationPipe[1] = -1;
}

void TerminationSignal::read()
{
    char bytes[16];
    ssize_t got = 0;
    while ((got = ::read(terminationPipe[1], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < got; ++i)
            Q_EMIT received();
    }
}

} // namespace tessaly
