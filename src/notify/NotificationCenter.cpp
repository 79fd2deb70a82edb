/*
 * Waiting requests sit in m_pending until the wall clock reaches their fire time. A change to that
 * list goes through rearm(), which replaces the running watch() with a new one. The watch calls
 * deliverDue() to move what is due into m_outbox, then sleeps, and send() empties the outbox
 * through the presenter one request at a time. What was not shown goes to m_retries, whose next
 * time also wakes the watch and brings it back through the outbox.
 */
#include "notify/NotificationCenter.h"

#include "core/Detach.h"
#include "notify/DeliveredLog.h"
#include "notify/FreedesktopNotifications.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace tessaly {

NotificationCenter::NotificationCenter(NotificationPresenter& presenter, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_presenter(presenter)
    , m_clock(clock)
{
    connect(&m_presenter, &NotificationPresenter::responded, this, &NotificationCenter::responded);
    // A server that starts or takes over gets what failed at once.
    connect(&m_presenter, &NotificationPresenter::serverChanged, this, [this] {
        if (!m_retries.isEmpty())
            rearm();
    });
}

NotificationCenter::~NotificationCenter()
{
    m_watch.cancel();
}

NotificationCenter& NotificationCenter::shared()
{
    // Both objects take qApp as parent on the first call, so the application object must exist by
    // then.
    static auto* presenter = new FreedesktopNotifications(QDBusConnection::sessionBus(),
                                                          FreedesktopNotifications::CallTimeoutMs, qApp);
    static auto* center = new NotificationCenter(*presenter, Clock::system(), qApp);
    static DeliveredLog log(DeliveredLog::defaultPath());
    center->setDeliveredLog(&log);
    return *center;
}

void NotificationCenter::add(const NotificationRequest& request)
{
    m_pending.removeIf([&](const NotificationRequest& r) { return r.identifier == request.identifier; });
    m_pending.append(request);
    rearm();
}

void NotificationCenter::add(const QList<NotificationRequest>& requests)
{
    if (requests.isEmpty())
        return;
    // The last of one identifier wins, as when added one by one.
    QHash<QString, qsizetype> last;
    // Identifiers a, b, a give a→2 and b→1, so b and then the second a are appended.
    for (qsizetype i = 0; i < requests.size(); ++i)
        last.insert(requests.at(i).identifier, i);
    m_pending.removeIf([&](const NotificationRequest& r) { return last.contains(r.identifier); });
    for (qsizetype i = 0; i < requests.size(); ++i)
        if (last.value(requests.at(i).identifier) == i)
            m_pending.append(requests.at(i));
    rearm();
}

void NotificationCenter::remove(const QStringList& identifiers)
{
    // Only m_pending is searched: a request already in the outbox or waiting for a retry still
    // goes out.
    const QSet<QString> gone(identifiers.cbegin(), identifiers.cend());
    if (m_pending.removeIf([&](const NotificationRequest& r) { return gone.contains(r.identifier); }) > 0)
        rearm();
}

void NotificationCenter::handOver(const QStringList& given, const QString& digest)
{
    // Stored before the signal, so that a slot reading setDigest() sees the new set.
    m_given = QSet<QString>(given.cbegin(), given.cend());
    m_setDigest = digest;
    Q_EMIT handedOver();
}

QCoro::Task<NotificationPresenter::Authorisation> NotificationCenter::authorisation()
{
    return m_presenter.authorisation();
}

void NotificationCenter::rearm()
{
    // The old flag is cancelled before it is replaced, or the earlier watch would run on beside
    // the new one. The new watch runs up to its first sleep at once, so a request already due
    // reaches the outbox within this call.
    m_watch.cancel();
    m_watch = CancelFlag();
    detach(watch(m_watch));
}

QCoro::Task<> NotificationCenter::watch(CancelFlag cancel)
{
    QPointer<NotificationCenter> self(this);
    while (!cancel.isCancelled()) {
        deliverDue();
        const QDateTime retry = m_retries.next();
        if (m_pending.isEmpty() && !retry.isValid())
            co_return;
        const QDateTime now = m_clock.now();
        // With requests due in 12 and 50 seconds the wait is 12000 ms; with only the latter it
        // stays at 30000.
        qint64 wait = std::chrono::milliseconds(RecheckInterval).count();
        for (const NotificationRequest& request : std::as_const(m_pending))
            wait = std::min(wait, std::max<qint64>(now.msecsTo(request.fireAt()), 0));
        if (retry.isValid())
            wait = std::min(wait, std::max<qint64>(now.msecsTo(retry), 0));
        // The wall clock decides, not the timer: wake at the time or sooner.
        co_await m_clock.sleep(std::chrono::milliseconds(std::max<qint64>(wait, 1)), cancel);
        if (!self)
            co_return;
    }
}

void NotificationCenter::deliverDue()
{
    const QDateTime now = m_clock.now();
    QList<NotificationRequest> due;
    m_pending.removeIf([&](const NotificationRequest& r) {
        if (r.fireAt() > now)
            return false;
        due.append(r);
        return true;
    });
    // Dropped before the claim below, which would otherwise mark as shown what the agent has yet
    // to show.
    if (m_handedOff)
        due.removeIf([&](const NotificationRequest& r) { return m_given.contains(r.identifier); });
    std::stable_sort(due.begin(), due.end(), byFireTime);
    if (m_delivered) {
        // Claimed before it is shown: at most once, whoever comes to it.
        due.removeIf([&](const NotificationRequest& r) {
            return m_delivered->claim(r.identifier) == DeliveredLog::Claim::AlreadyShown;
        });
    }
    m_outbox += due;
    // Retries skip the claim: they passed it on their first try, and a second one could find them
    // already shown.
    m_outbox += m_retries.takeDue(now, m_presenter.server());
    if (!m_outbox.isEmpty() && !m_sending)
        detach(send());
}

QCoro::Task<> NotificationCenter::send()
{
    // One at a time, so they reach the desktop in the order they fell due.
    QPointer<NotificationCenter> self(this);
    m_sending = true;
    bool failed = false;
    while (!m_outbox.isEmpty()) {
        const NotificationRequest next = m_outbox.takeFirst();
        NotificationPresenter::Delivery delivery;
        try {
            delivery = co_await m_presenter.present(next);
        } catch (...) {
            // An exception counts as a failed try; if it escaped, m_sending would stay true and no
            // later send() would start.
            delivery = {NotificationPresenter::Delivery::Outcome::NotShown, QStringLiteral("failed"),
                        m_presenter.server()};
        }
        if (!self)
            co_return;
        if (delivery.outcome == NotificationPresenter::Delivery::Outcome::Shown) {
            m_retries.shown(next.identifier);
        } else {
            m_retries.failed(next, delivery, m_clock.now());
            failed = true;
        }
    }
    // Cleared before rearm(), whose deliverDue() starts a new send() only while this is false.
    m_sending = false;
    // The schedule's watch wakes for the next try.
    if (failed && !m_retries.isEmpty())
        rearm();
}

} // namespace tessaly
