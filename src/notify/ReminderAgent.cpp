#include "notify/ReminderAgent.h"

#include "core/Detach.h"
#include "notify/PendingSet.h"
#include "notify/ReminderResponse.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace tessaly {

ReminderAgent::ReminderAgent(NotificationPresenter& presenter, WallClockAlarm& clock, QString pendingPath,
                             QString deliveredPath, QObject* parent)
    : QObject(parent)
    , m_presenter(presenter)
    , m_clock(clock)
    , m_pendingPath(std::move(pendingPath))
    , m_delivered(std::move(deliveredPath))
{
    connect(&m_clock, &WallClockAlarm::rang, this, &ReminderAgent::check);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &ReminderAgent::reload);
    connect(&m_presenter, &NotificationPresenter::responded, this,
            [this](const NotificationResponse& response) {
                ReminderResponse::handle(response, m_activate, m_handOff);
            });
}

ReminderAgent::~ReminderAgent() = default;

void ReminderAgent::start()
{
    const QString folder = QFileInfo(m_pendingPath).absolutePath();
    AppPaths::ensurePrivateFolder(folder);
    // What a write cut short by a kill left beside the set.
    AppPaths::removeLeftovers(m_pendingPath);
    if (!m_watcher.addPath(folder))
        qWarning("tessaly-reminders: cannot follow %s; changes of the reminders are read at the next alarm",
                 qPrintable(folder));
    reload();
}

void ReminderAgent::reload()
{
    QString problem;
    const std::optional<QList<NotificationRequest>> read = PendingSet::read(m_pendingPath, &problem);
    if (!read) {
        qWarning("tessaly-reminders: refused %s (%s); the %d reminders known before stay", qPrintable(m_pendingPath),
                 qPrintable(problem), int(m_pending.size()));
        // A folder that lost its watch (it was replaced) is followed again.
        if (m_watcher.directories().isEmpty())
            m_watcher.addPath(QFileInfo(m_pendingPath).absolutePath());
        check();
        return;
    }
    if (m_hasLoaded && *read == m_loaded)
        return;
    // What came due under the old set is shown before the new one replaces it.
    check();
    m_hasLoaded = true;
    m_loaded = *read;
    m_pending = *read;
    check();
}

void ReminderAgent::check()
{
    const QDateTime now = m_clock.now();
    m_delivered.reload();
    QList<NotificationRequest> due;
    m_pending.removeIf([&](const NotificationRequest& request) {
        if (m_delivered.contains(request.identifier))
            return true;
        if (request.fireAt() > now)
            return false;
        if (request.lateUntil.isValid() && now >= request.lateUntil) {
            qInfo("tessaly-reminders: %s came due while nothing could show it and is no longer of use; dropped",
                  qPrintable(request.identifier));
            Q_EMIT dropped(request.identifier);
            return true;
        }
        due.append(request);
        return true;
    });
    std::stable_sort(due.begin(), due.end(), [](const NotificationRequest& a, const NotificationRequest& b) {
        return a.fireAt() < b.fireAt();
    });
    for (const NotificationRequest& request : std::as_const(due)) {
        // Remembered before it is shown: at most once, whatever happens next.
        if (!m_delivered.add(request.identifier))
            qWarning("tessaly-reminders: could not remember that %s was shown", qPrintable(request.identifier));
        Q_EMIT showing(request.identifier);
        m_outbox.append(request);
    }
    if (!m_outbox.isEmpty() && !m_sending)
        detach(send());

    QDateTime next;
    for (const NotificationRequest& request : std::as_const(m_pending))
        if (!next.isValid() || request.fireAt() < next)
            next = request.fireAt();
    m_alarm = next;
    m_clock.setAlarm(next);
}

QCoro::Task<> ReminderAgent::send()
{
    // One at a time, so they reach the desktop in the order they fell due.
    QPointer<ReminderAgent> self(this);
    m_sending = true;
    while (!m_outbox.isEmpty()) {
        const NotificationRequest next = m_outbox.takeFirst();
        co_await m_presenter.present(next);
        if (!self)
            co_return;
    }
    m_sending = false;
}

} // namespace tessaly
