#include "notify/ReminderAgent.h"

#include "core/Detach.h"
#include "core/FreedMemory.h"
#include "notify/PendingSet.h"
#include "notify/ReminderResponse.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

std::optional<std::pair<quint64, quint64>> folderIdentity(const QString& folder)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return std::pair(quint64(st.st_dev), quint64(st.st_ino));
}

} // namespace

ReminderAgent::ReminderAgent(NotificationPresenter& presenter, WallClockAlarm& clock, QString pendingPath,
                             QString deliveredPath, QObject* parent, QString showingPath)
    : QObject(parent)
    , m_presenter(presenter)
    , m_clock(clock)
    , m_pendingPath(std::move(pendingPath))
    , m_delivered(std::move(deliveredPath))
    , m_showing(std::move(showingPath))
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
    // A run that ended while it showed reminders: they are noted as shown
    // (so never shown twice), but the server may never have had them.
    const QList<ShowingList::Entry> left = m_showing.take();
    if (!left.isEmpty()) {
        m_delivered.reload();
        for (const ShowingList::Entry& entry : left)
            if (m_delivered.contains(entry.identifier))
                qWarning("tessaly-reminders: %s (\"%s\") was being shown when the agent last ended; it may not have "
                         "been shown",
                         qPrintable(entry.identifier), qPrintable(entry.title));
    }
    reload();
}

bool ReminderAgent::follow()
{
    // A folder may go (or come) between the look and the watch: looked at
    // again until the watch is on what is there.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The set's folder, or while it is missing the nearest folder above
        // it, where it will be made again.
        QString folder = QFileInfo(m_pendingPath).absolutePath();
        std::optional<std::pair<quint64, quint64>> found = folderIdentity(folder);
        while (!found) {
            const QString parent = QFileInfo(folder).absolutePath();
            if (parent == folder)
                break;
            folder = parent;
            found = folderIdentity(folder);
        }
        if (!found)
            break;
        // The folder above it too: the followed folder renamed away (or
        // removed while a file in it is open) and another put in its place
        // changes that one.
        const QString above = QFileInfo(folder).absolutePath();
        const std::optional<std::pair<quint64, quint64>> aboveFound
            = above != folder ? folderIdentity(above) : std::nullopt;
        if (m_watcher && folder == m_followed && *found == m_followedFile && aboveFound == m_followedParent
            && !m_watcher->directories().isEmpty())
            return attempt > 0;
        if (m_watcher) {
            // It may be the one reporting this change.
            m_watcher->disconnect(this);
            m_watcher->deleteLater();
        }
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &ReminderAgent::reloadSoon);
        m_followed = folder;
        m_followedFile = *found;
        m_followedParent = aboveFound;
        if (aboveFound)
            m_watcher->addPath(above);
        if (m_watcher->addPath(folder) && folderIdentity(folder) == found)
            return true;
    }
    qWarning("tessaly-reminders: cannot follow the folder of %s; changes of the reminders are read at the next "
             "alarm",
             qPrintable(m_pendingPath));
    return true;
}

void ReminderAgent::ring()
{
    // The folder may have been made again unseen: what it holds is read
    // (when it is another file than the one read last).
    if (follow())
        readSet();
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

void ReminderAgent::reloadSoon()
{
    if (m_reloadQueued)
        return;
    m_reloadQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_reloadQueued = false;
        reload();
        Q_EMIT reloaded();
    });
}

void ReminderAgent::readSet()
{
    // The same file as last time, unchanged: nothing to read. (Without the
    // file there is no stamp, and nothing to read either.)
    std::optional<Stamp> stamp;
    struct stat st {};
    if (::lstat(QFile::encodeName(m_pendingPath).constData(), &st) == 0)
        stamp = Stamp{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                      qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                      qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
    if (stamp && stamp == m_lookedAt)
        return;
    QString problem;
    bool missing = false;
    std::optional<QByteArray> bytes = PendingSet::readBytes(m_pendingPath, &problem, &missing);
    // Looked at: whatever it held, the same file is not read again.
    m_lookedAt = missing ? std::nullopt : stamp;
    // The folder changes at every delivery (the delivered list is written
    // there): the set is decoded only when its bytes changed.
    const QString digest = bytes && !missing ? PendingSet::digest(*bytes) : QString();
    if (!digest.isEmpty() && digest == m_readDigest) {
        check();
        return;
    }
    std::optional<QList<NotificationRequest>> read;
    PendingSet::LeftOut leftOut;
    if (bytes)
        read = missing ? QList<NotificationRequest>() : PendingSet::decode(*bytes, &problem, &leftOut);
    // What a set of up to 256 KiB took to read and decode goes back to the
    // system now, not when the heap happens to shrink.
    const bool large = bytes && bytes->size() >= 64 * 1024;
    bytes.reset();
    if (large)
        releaseFreedMemory();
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
    if (m_hasLoaded && digest == m_held)
        return;
    // What came due under the old set is shown before the new one replaces it.
    check();
    m_hasLoaded = true;
    m_pending = *read;
    m_leftOut = leftOut;
    m_leftOutTold = false;
    if (digest != m_held) {
        m_held = digest;
        Q_EMIT heldChanged(digest);
    }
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
    // Noted before they are claimed: a kill from here on leaves them noted.
    if (!due.isEmpty())
        noteShowing(due);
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
    noteShowing();
    if (!m_outbox.isEmpty() && !m_sending)
        detach(send());
    // The set is done: what it had no room for only the application shows.
    if (m_pending.isEmpty() && m_leftOut.count > 0 && !m_leftOutTold) {
        m_leftOutTold = true;
        qWarning("tessaly-reminders: the last reminder of the set has come; %d more from %s on were left out of it "
                 "(too many, or too large together) and are shown by Tessaly while it runs, or when it next runs "
                 "while they are still of use",
                 m_leftOut.count, qPrintable(m_leftOut.from.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s)));
    }
    setAlarm();
}

void ReminderAgent::noteShowing(const QList<NotificationRequest>& more)
{
    QList<NotificationRequest> showing = m_outbox + more;
    if (m_inFlight)
        showing.prepend(*m_inFlight);
    showing += m_retries.requests();
    m_showing.set(showing);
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
        m_inFlight = next;
        const NotificationPresenter::Delivery delivery = co_await m_presenter.present(next);
        if (!self)
            co_return;
        m_inFlight.reset();
        if (delivery.outcome == NotificationPresenter::Delivery::Outcome::Shown) {
            m_retries.shown(next.identifier);
        } else {
            m_retries.failed(next, delivery, m_clock.now());
            failed = true;
        }
        noteShowing();
    }
    m_sending = false;
    // The next try is on the alarm too.
    if (failed)
        setAlarm();
}

} // namespace tessaly
