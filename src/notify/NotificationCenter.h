#pragma once

#include "core/Cancel.h"
#include "core/Clock.h"
#include "notify/DeliveryRetries.h"
#include "notify/NotificationPresenter.h"
#include "notify/NotificationRequest.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <chrono>

namespace tessaly {

class DeliveredLog;

// The application's schedule of local notifications: requests by identifier
// (a new one replaces the pending one of the same identifier), each shown
// through the presenter once its wall-clock time has come, in the order they
// fall due.
//
// Timers stand still while the computer sleeps and know nothing of clock or
// time-zone changes, so the wall clock is looked at again at least every
// RecheckInterval; a request whose time passed meanwhile is shown once, late.
// The schedule lives in memory: every start builds it afresh.
//
// While the reminder agent holds the pending set the notifier wrote last, it
// shows the requests in it and the center is handed off: those that come due
// are let go without being shown; the center still shows every request the
// agent was not given (handOver()). Otherwise the center shows them itself
// and claims each in the delivered log first, so the agent, started later or
// coming to it at the same moment, does not show it again. One the
// notification server did not show is tried again (DeliveryRetries), also
// once the center is handed off: no one else will show it.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds RecheckInterval{30};

    NotificationCenter(NotificationPresenter& presenter, Clock& clock, QObject* parent = nullptr);
    ~NotificationCenter() override;

    // The process-wide schedule, shown through the desktop's notification
    // service on the session bus.
    static NotificationCenter& shared();

    // The requests still to be shown, in the order they were added.
    QList<NotificationRequest> pending() const { return m_pending; }
    void add(const NotificationRequest& request);
    // Adds them all (in this order) at once.
    void add(const QList<NotificationRequest>& requests);
    void remove(const QStringList& identifiers);

    QCoro::Task<NotificationPresenter::Authorisation> authorisation();

    // Whether the reminder agent shows the requests of the set instead.
    void setHandedOff(bool handedOff) { m_handedOff = handedOff; }
    bool isHandedOff() const { return m_handedOff; }
    // The notifier wrote a new pending set for the agent: `given`, the
    // requests in it (the others, which the set had no room for, are shown
    // here also while handed off), and its digest (PendingSet::digest(),
    // empty when it could not be written).
    void handOver(const QStringList& given, const QString& digest);
    // The digest of the set written last; empty when none was.
    QString setDigest() const { return m_setDigest; }
    // The agent should be given the set again (it started anew, or holds
    // another set): the notifier writes it.
    void wantSet() { Q_EMIT setWanted(); }
    // Where the center notes what it showed itself (not owned); none by
    // default.
    void setDeliveredLog(DeliveredLog* log) { m_delivered = log; }

Q_SIGNALS:
    // The user clicked a shown notification or one of its buttons.
    void responded(const tessaly::NotificationResponse& response);
    // A new pending set waits for the agent (handOver()).
    void handedOver();
    void setWanted();

private:
    void rearm();
    QCoro::Task<> watch(CancelFlag cancel);
    void deliverDue();
    QCoro::Task<> send();

    NotificationPresenter& m_presenter;
    Clock& m_clock;
    QList<NotificationRequest> m_pending;
    QList<NotificationRequest> m_outbox;
    bool m_sending = false;
    bool m_handedOff = false;
    QSet<QString> m_given;
    QString m_setDigest;
    DeliveryRetries m_retries{"tessaly"};
    DeliveredLog* m_delivered = nullptr;
    CancelFlag m_watch;
};

} // namespace tessaly
