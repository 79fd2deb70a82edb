#pragma once

#include <QObject>

namespace tessaly {

// A one-shot object that a sleeping coroutine awaits; whoever ends the sleep
// (a timer, a manual clock, a cancel) calls finish().
class SleepWaiter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        Q_EMIT finished();
    }
    bool isFinished() const { return m_finished; }

Q_SIGNALS:
    void finished();

private:
    bool m_finished = false;
};

} // namespace tessaly
