#include "core/IdleWatch.h"

#include <QNetworkReply>

#include <algorithm>

namespace tessaly {

namespace {
std::chrono::milliseconds testLimit{0};
} // namespace

IdleWatch::IdleWatch(QNetworkReply* reply, std::chrono::milliseconds timeout)
    : m_reply(reply)
    , m_limit(effective(timeout))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(m_limit);
    connect(&m_timer, &QTimer::timeout, this, &IdleWatch::expired);
    // Every sign of life of the exchange, from the connection to the last
    // byte, and of each request a redirect leads to.
    connect(reply, &QNetworkReply::socketStartedConnecting, this, &IdleWatch::progressed);
    connect(reply, &QNetworkReply::requestSent, this, &IdleWatch::progressed);
    connect(reply, &QNetworkReply::encrypted, this, &IdleWatch::progressed);
    connect(reply, &QNetworkReply::uploadProgress, this, &IdleWatch::progressed);
    connect(reply, &QNetworkReply::metaDataChanged, this, &IdleWatch::progressed);
    connect(reply, &QNetworkReply::redirected, this, &IdleWatch::progressed);
    connect(reply, &QNetworkReply::readyRead, this, &IdleWatch::progressed);
    connect(reply, &QNetworkReply::downloadProgress, this, &IdleWatch::progressed);
    connect(reply, &QNetworkReply::finished, &m_timer, &QTimer::stop);
    if (!reply->isFinished())
        m_timer.start();
}

void IdleWatch::setLimitForTesting(std::chrono::milliseconds limit)
{
    testLimit = limit;
}

std::chrono::milliseconds IdleWatch::effective(std::chrono::milliseconds timeout)
{
    return testLimit.count() > 0 ? std::min(timeout, testLimit) : timeout;
}

void IdleWatch::progressed()
{
    // Only noted: an answer signals progress many times a second, and each
    // restart of the timer would take it out of Qt's list of timers and put
    // it back. The timer looks at the note when it runs out.
    m_lastProgress = std::chrono::steady_clock::now();
}

void IdleWatch::expired()
{
    if (!m_reply || m_reply->isFinished())
        return;
    const auto idle = std::chrono::steady_clock::now() - m_lastProgress;
    if (m_lastProgress != std::chrono::steady_clock::time_point() && idle < m_limit) {
        m_timer.start(std::chrono::duration_cast<std::chrono::milliseconds>(m_limit - idle) + std::chrono::milliseconds(1));
        return;
    }
    m_fired = true;
    m_reply->abort();
}

} // namespace tessaly
