/*
 * Holds failed requests and decides when they may go out again. takeDue() hands out the due ones
 * and marks them as being tried; the caller then reports the end of each try through failed() or
 * shown(), which frees or removes the entry. Until that report an entry is neither handed out
 * again nor dropped for its age. The server number and outcome that failed() stores are what
 * takeDue() later weighs against the present server and the clock.
 */
#include "notify/DeliveryRetries.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

DeliveryRetries::DeliveryRetries(const char* program)
    : m_program(program)
{
}

std::chrono::seconds DeliveryRetries::wait(int attempts)
{
    // The first failure waits 15 seconds, the fifth 15 * 16 = 240. The clamp keeps the shift
    // between 0 and 10 whatever the argument.
    return std::chrono::seconds(15) * (1 << std::clamp(attempts - 1, 0, 10));
}

void DeliveryRetries::failed(const NotificationRequest& request, const NotificationPresenter::Delivery& delivery,
                             const QDateTime& now)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const Entry& e) { return e.request.identifier == request.identifier; });
    if (it == m_entries.end()) {
        Entry fresh;
        fresh.request = request;
        m_entries.append(fresh);
        it = m_entries.end() - 1;
    }
    Entry& entry = *it;
    entry.trying = false;
    entry.attempts += 1;
    const QByteArray id = request.identifier.toUtf8();
    const QByteArray problem = delivery.problem.toUtf8();
    // An invalid `lateUntil` sets no end. `entry` refers into the list, so both branches that give
    // up log first and return right after the erase.
    if (request.lateUntil.isValid() && now >= request.lateUntil) {
        qWarning("%s: %s could not be shown (%s), and it is no longer of use; given up", m_program, id.constData(),
                 problem.constData());
        m_entries.erase(it);
        return;
    }
    if (entry.attempts >= MaxAttempts) {
        qWarning("%s: %s could not be shown (%s) in %d tries; given up", m_program, id.constData(),
                 problem.constData(), entry.attempts);
        m_entries.erase(it);
        return;
    }
    entry.server = delivery.server;
    entry.anotherServerOnly = delivery.outcome == NotificationPresenter::Delivery::Outcome::NoAnswer;
    if (entry.anotherServerOnly) {
        entry.nextTry = {};
        qWarning("%s: the notification server did not answer for %s (%s); it may still show it, so it is sent "
                 "again only to a server that takes over (tried %d of %d times)",
                 m_program, id.constData(), problem.constData(), entry.attempts, MaxAttempts);
        return;
    }
    entry.nextTry = now.addSecs(wait(entry.attempts).count());
    qWarning("%s: %s could not be shown (%s); tried %d of %d times, again at %s or as soon as a notification "
             "server starts",
             m_program, id.constData(), problem.constData(), entry.attempts, MaxAttempts,
             qPrintable(entry.nextTry.toString(u"HH:mm:ss"_s)));
}

void DeliveryRetries::shown(const QString& identifier)
{
    m_entries.removeIf([&](const Entry& e) { return e.request.identifier == identifier; });
}

QList<NotificationRequest> DeliveryRetries::takeDue(const QDateTime& now, quint64 server)
{
    QList<NotificationRequest> due;
    m_entries.removeIf([&](const Entry& e) {
        // A request out on a try stays, even past its time, until its outcome is reported.
        if (e.trying || !e.request.lateUntil.isValid() || now < e.request.lateUntil)
            return false;
        qWarning("%s: %s was not shown before it was no longer of use; given up", m_program,
                 qPrintable(e.request.identifier));
        return true;
    });
    for (Entry& entry : m_entries) {
        if (entry.trying)
            continue;
        const bool serverChanged = server != entry.server;
        // A changed server overrides both the wait and the bar on the server that gave no answer.
        if (serverChanged || (!entry.anotherServerOnly && now >= entry.nextTry)) {
            entry.trying = true;
            due.append(entry.request);
        }
    }
    // Stable, so that requests equal in fire time keep the order in which they failed.
    std::stable_sort(due.begin(), due.end(), byFireTime);
    return due;
}

QList<NotificationRequest> DeliveryRetries::requests() const
{
    QList<NotificationRequest> out;
    for (const Entry& entry : m_entries)
        out.append(entry.request);
    return out;
}

QDateTime DeliveryRetries::next() const
{
    QDateTime next;
    // Entries that wait for another server have no time of their own; with only such entries the
    // result is invalid.
    for (const Entry& entry : m_entries)
        if (!entry.trying && !entry.anotherServerOnly && (!next.isValid() || entry.nextTry < next))
            next = entry.nextTry;
    return next;
}

} // namespace tessaly
