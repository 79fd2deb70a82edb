#pragma once

#include <QObject>

class QSocketNotifier;

namespace tessaly {

// SIGTERM and SIGHUP, the way an ending desktop session (the session's
// processes stopped, its terminal closed) tells a process to end, turned
// into a signal of the event loop: the application can end in order (what
// waits is sent first) instead of being cut off. One per process; the
// handlers are installed while it exists.
class TerminationSignal : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;

Q_SIGNALS:
    // A termination signal arrived (once per signal).
    void received();

private:
    void read();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tessaly
