#pragma once

#include "core/Cancel.h"
#include "core/Clock.h"
#include "notify/NotificationRequest.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <optional>

namespace tessaly {

class CalendarModel;
class GitHubModel;
class NotificationCenter;

// Keeps the pending notifications in step with the calendar, the GitHub
// issues and the settings: one second after the last change it removes every
// pending request of its own ("event-…", "due-…") and adds a fresh set, the
// reminders before events followed by the morning digests. Rebuilds never
// overlap in effect: one that a newer rebuild overtook adds nothing.
//
// Every rebuild also writes its requests as the pending set
// (PendingSet::path()), from which the reminder agent shows them at their
// time whether the application runs or not; also when no notification
// server answers at the moment (the agent waits for one). The set and the
// application's own schedule both hold every coming reminder: while the
// agent holds the set, the schedule shows only those the set has no room
// for (logged), so each is shown once, by one or the other. A set that left
// some out is written again as its earliest reminders come due, so that
// those come in while the application runs. What the set of the last run
// had no room for and came due while the application was closed is shown
// at the next start, while it is still of use (before its event ends).
//
// A click on a meeting reminder's "参加" opens the meeting (http or https
// only) and hands it to Nurrel; a click on a notification itself brings the
// application to the front.
class Notifier : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds Debounce{1};

    Notifier(NotificationCenter& center, Clock& clock, QObject* parent = nullptr);
    ~Notifier() override;

    // The process-wide notifier over NotificationCenter::shared().
    static Notifier& shared();

    // Follows both models from now on. Only the first call counts while its
    // calendar model lives.
    void start(CalendarModel& model, GitHubModel& github);
    // Rebuilds one second from now unless another change comes first.
    void schedule();
    // What a click on a shown notification does.
    void respond(const NotificationResponse& response);

Q_SIGNALS:
    // A rebuild ran to its end (also when it had nothing to add).
    void rebuilt();

private:
    QCoro::Task<> debounce(CancelFlag cancel);
    QCoro::Task<> rebuild();
    // Removes the own requests still to come (those due are shown first).
    void removeOwn();
    // Writes the set; `missedFrom` as PendingSet::write() takes it.
    void handOver(const QList<NotificationRequest>& requests, const QDateTime& missedFrom = {});
    // Rebuilds when the first of `kept` after now comes due.
    QCoro::Task<> refillAt(QDateTime when, CancelFlag cancel);
    // The reminders and digests of `from` on that came due by `now` while
    // nothing showed them, still of use.
    QList<NotificationRequest> missed(const QDateTime& from, const QDateTime& now, bool eventsOn,
                                      bool duesOn) const;

    NotificationCenter& m_center;
    Clock& m_clock;
    QString m_pendingPath;
    QPointer<CalendarModel> m_model;
    QPointer<GitHubModel> m_github;
    QList<QMetaObject::Connection> m_observers;
    CancelFlag m_pending;
    CancelFlag m_refill;
    quint64 m_generation = 0;
    // What the last run's set noted as missing from it (read at the first
    // rebuild), until a rebuild over the loaded calendar has shown it.
    bool m_missedRead = false;
    QDateTime m_missedFrom;
    bool m_listsSeen = false;
};

} // namespace tessaly
