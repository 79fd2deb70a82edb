#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class QNetworkReply;

namespace tessaly {

// Aborts a reply that makes no progress for a while: no byte sent or
// received, no header and no redirect within `timeout`. It keeps watching
// when the reply follows a redirect, so a server that a redirect leads to and
// that then says nothing is given up on like the first one. (Qt's own
// transfer time-out is armed for the first request only: a redirected
// request that stays silent waits for ever.)
//
//     IdleWatch idle(reply, std::chrono::seconds(60));
//     co_await reply;
//     if (idle.fired()) ... // no answer in time
class IdleWatch : public QObject {
    Q_OBJECT
public:
    IdleWatch(QNetworkReply* reply, std::chrono::milliseconds timeout);

    // True when the watch aborted the reply.
    bool fired() const { return m_fired; }

    // For tests: every idle time-out of the process is at most `limit`
    // (zero or less: as asked).
    static void setLimitForTesting(std::chrono::milliseconds limit);
    // `timeout` within the test limit.
    static std::chrono::milliseconds effective(std::chrono::milliseconds timeout);

private:
    void progressed();
    void expired();

    QPointer<QNetworkReply> m_reply;
    std::chrono::milliseconds m_limit;
    // The last sign of life; none yet at the start.
    std::chrono::steady_clock::time_point m_lastProgress;
    QTimer m_timer;
    bool m_fired = false;
};

} // namespace tessaly
