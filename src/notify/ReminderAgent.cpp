#include "notify/ReminderAgent.h"

#include "core/Detach.h"
#include "notify/PendingSet.h"
#include "notify/ReminderResponse.h"
#include "platform/AppPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <optional>
#include <utility>
#include <sys/stat.h>

namespace tessaly {

ReminderAgent::ReminderAgent(NotificationPresenter& presenter, WallClockAlarm& clock, QString pendingPath,
                             QString deliveredPath, QObject* parent)
    : QObject(parent)
    , m_presenter(presenter)
    , m_clock(clock)
    , m_pendingPath(std::move(pendingPath))
    , m_delivered(std::move(deliveredPath))
{
    connect(&m_clock, &WallClockAlarm::rang, this, &ReminderAgent::ring);
    // A server that starts or takes over gets what failed at once.
    connect(&m_presenter, &NotificationPresenter::serverChanged, this, &ReminderAgent::check);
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
    reload();
}

bool ReminderAgent::follow()
{
    const auto identity = [](const QString& folder) -> std::optional<std::pair<quint64, quint64>> {
        struct stat st {};
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return std::nullopt;
        return std::pair(quint64(st.st_dev), quint64(st.st_ino));
    };
    // A folder may go (or come) between the look and the watch: looked at
    // again until the watch is on what is there.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The set's folder, or while it is missing the nearest folder above
        // it, where it will be made again.
        QString folder = QFileInfo(m_pendingPath).absolutePath();
        std::optional<std::pair<quint64, quint64>> found = identity(folder);
        while (!found) {
            const QString parent = QFileInfo(folder).absolutePath();
            if (parent == folder)
                break;
            folder = parent;
            found = identity(folder);
        }
        if (!found)
            break;
        if (m_watcher && folder == m_followed && *found == m_followedFile && !m_watcher->directories().isEmpty())
            return attempt > 0;
        if (m_watcher) {
            // It may be the one reporting this change.
            m_watcher->disconnect(this);
            m_watcher->deleteLater();
        }
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &ReminderAgent::reload);
        m_followed = folder;
        m_followedFile = *found;
        if (m_watcher->addPath(folder) && identity(folder) == found)
            return true;
    }
    qWarning("tessaly-reminders: cannot follow the folder of %s; changes of the reminders are read at the next "
             "alarm",
             qPrintable(m_pendingPath));
    return true;
}

void ReminderAgent::ring()
{
    // The folder may have been made again unseen: what it holds is read.
    if (follow())
        readSet();
    else
        check();
}

void ReminderAgent::setRefusal(const QString& refusal)
{
    if (refusal == m_refusal)
        return;
    m_refusal = refusal;
    Q_EMIT refusalChanged(refusal);
}

void ReminderAgent::reload()
{
    // Before reading: a folder made again after the watch was set is then
    // read below.
    follow();
    readSet();
}

void ReminderAgent::readSet()
{
    QString problem;
    bool missing = false;
    const std::optional<QByteArray> bytes = PendingSet::readBytes(m_pendingPath, &problem, &missing);
    // The folder changes at every delivery (the delivered list is written
    // there): the set is decoded only when its bytes changed.
    const QByteArray digest
        = bytes && !missing ? QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256) : QByteArray();
    if (!digest.isEmpty() && digest == m_readDigest) {
        check();
        return;
    }
    std::optional<QList<NotificationRequest>> read;
    if (bytes)
        read = missing ? QList<NotificationRequest>() : PendingSet::decode(*bytes, &problem);
    // While it is missing, what was read last stays the last read; a file
    // refused before its bytes were read is read again next time.
    if (!missing)
        m_readDigest = digest;
    if (!read) {
        qWarning("tessaly-reminders: refused %s (%s); the %d reminders known before stay", qPrintable(m_pendingPath),
                 qPrintable(problem), int(m_pending.size()));
        setRefusal(problem);
        check();
        return;
    }
    // Gone (its folder removed): the application never removes it, and
    // writes it again at its next change.
    if (missing && m_hasLoaded) {
        check();
        return;
    }
    setRefusal({});
    if (m_hasLoaded && digest == m_takenDigest)
        return;
    // What came due under the old set is shown before the new one replaces it.
    check();
    m_hasLoaded = true;
    m_takenDigest = digest;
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
    std::stable_sort(due.begin(), due.end(), byFireTime);
    for (const NotificationRequest& request : std::as_const(due)) {
        // Claimed before it is shown: at most once, whoever comes to it.
        switch (m_delivered.claim(request.identifier)) {
        case DeliveredLog::Claim::AlreadyShown:
            continue;
        case DeliveredLog::Claim::Unrecorded:
            qWarning("tessaly-reminders: could not remember that %s was shown", qPrintable(request.identifier));
            break;
        case DeliveredLog::Claim::Claimed:
            break;
        }
        Q_EMIT showing(request.identifier);
        m_outbox.append(request);
    }
    m_outbox += m_retries.takeDue(now, m_presenter.server());
    if (!m_outbox.isEmpty() && !m_sending)
        detach(send());
    setAlarm();
}

void ReminderAgent::setAlarm()
{
    QDateTime next = m_retries.next();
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
    bool failed = false;
    while (!m_outbox.isEmpty()) {
        const NotificationRequest next = m_outbox.takeFirst();
        const NotificationPresenter::Delivery delivery = co_await m_presenter.present(next);
        if (!self)
            co_return;
        if (delivery.outcome == NotificationPresenter::Delivery::Outcome::Shown) {
            m_retries.shown(next.identifier);
        } else {
            m_retries.failed(next, delivery, m_clock.now());
            failed = true;
        }
    }
    m_sending = false;
    // The next try is on the alarm too.
    if (failed)
        setAlarm();
}

} // namespace tessaly
