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
// server answers at the moment (the agent waits for one). The set holds
// every coming reminder, not only the ReminderStage::Limit that fire first
// which the application's own schedule keeps (MaxAdditions in all); those
// the set has no room for (logged) are shown by the application while it
// runs, as far as its own schedule holds them.
//
// A click on a meeting reminder's "参加" opens the meeting (http or https
// only) and hands it to Nurrel; a click on a notification itself brings the
// application to the front.
class Notifier : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds Debounce{1};
    static constexpr int MaxAdditions = 50;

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
    void removeOwn();
    void handOver(const QList<NotificationRequest>& requests);

    NotificationCenter& m_center;
    Clock& m_clock;
    QString m_pendingPath;
    QPointer<CalendarModel> m_model;
    QPointer<GitHubModel> m_github;
    QList<QMetaObject::Connection> m_observers;
    CancelFlag m_pending;
    quint64 m_generation = 0;
};

} // namespace tessaly
