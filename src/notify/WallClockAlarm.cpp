#include "notify/WallClockAlarm.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tessaly {

namespace {

// A timerfd on CLOCK_REALTIME: absolute, cancelled (and so reported) when
// the clock is set.
class RealTimeAlarm final : public WallClockAlarm {
public:
    RealTimeAlarm()
        : m_fd(::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC))
    {
        if (m_fd < 0) {
            qWarning("tessaly-reminders: no real-time timer (errno %d)", errno);
            return;
        }
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            std::uint64_t expirations = 0;
            // ECANCELED: the clock was set; either way the owner looks again.
            [[maybe_unused]] const ssize_t got = ::read(m_fd, &expirations, sizeof expirations);
            Q_EMIT rang();
        });
    }
    ~RealTimeAlarm() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    QDateTime now() const override { return QDateTime::currentDateTime(); }

    void setAlarm(const QDateTime& when) override
    {
        if (m_fd < 0)
            return;
        // Without a time, a year ahead: the timer must be armed to hear of
        // the clock being set.
        const qint64 ms = when.isValid() ? when.toMSecsSinceEpoch()
                                         : QDateTime::currentDateTimeUtc().addDays(365).toMSecsSinceEpoch();
        itimerspec ring{};
        // Zero would disarm the timer: the earliest time that keeps it armed.
        ring.it_value.tv_sec = std::max<qint64>(ms / 1000, 0);
        ring.it_value.tv_nsec = std::max<qint64>(ms % 1000, 0) * 1000000;
        if (ring.it_value.tv_sec == 0 && ring.it_value.tv_nsec == 0)
            ring.it_value.tv_nsec = 1;
        if (::timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &ring, nullptr) != 0)
            qWarning("tessaly-reminders: the real-time timer could not be set (errno %d)", errno);
    }

private:
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

// The time a test writes into a file; its folder is watched, so a file
// replaced by a rename is seen as well as one written in place.
class FileClock final : public WallClockAlarm {
public:
    explicit FileClock(const QString& path)
        : m_path(QFileInfo(path).absoluteFilePath())
    {
        read();
        m_rung = m_now;
        m_watcher.addPath(QFileInfo(m_path).absolutePath());
        connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
            // Rings for every time set, also one a look has read already.
            read();
            if (m_now != m_rung) {
                m_rung = m_now;
                Q_EMIT rang();
            }
        });
    }

    // Read at every look, not only when the folder reports a change: the
    // agent is never behind the time the test has set.
    QDateTime now() const override
    {
        read();
        return m_now;
    }
    void setAlarm(const QDateTime&) override {}

private:
    // The time in the file; the last one read while it cannot be read.
    void read() const
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        bool ok = false;
        const qint64 ms = file.read(32).trimmed().toLongLong(&ok);
        if (ok)
            m_now = QDateTime::fromMSecsSinceEpoch(ms);
    }

    QString m_path;
    QFileSystemWatcher m_watcher;
    mutable QDateTime m_now = QDateTime::currentDateTime();
    QDateTime m_rung;
};

} // namespace

std::unique_ptr<WallClockAlarm> WallClockAlarm::system()
{
    return std::make_unique<RealTimeAlarm>();
}

std::unique_ptr<WallClockAlarm> WallClockAlarm::fromFile(const QString& path)
{
    return std::make_unique<FileClock>(path);
}

} // namespace tessaly
