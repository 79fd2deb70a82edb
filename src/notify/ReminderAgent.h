#pragma once

#include "notify/DeliveredLog.h"
#include "notify/NotificationPresenter.h"
#include "notify/NotificationRequest.h"
#include "notify/ReminderResponse.h"
#include "notify/WallClockAlarm.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QList>
#include <QObject>

#include <functional>

namespace tessaly {

// The heart of tessaly-reminders, the per-user agent that shows Tessaly's
// reminders and digests at their time whether the application runs or not.
//
// It reads the pending set the application writes (PendingSet) and reads it
// again whenever the data folder changes; a new set replaces the old one
// whole, an unreadable one is refused (logged) and the old one kept. Each
// request is shown once, at its wall-clock time, through the presenter; its
// identifier goes to the delivered log first, so no request is ever shown
// twice, not even after a restart. A request whose time passed while nothing
// could show it (the machine slept, the agent was not running) is shown late,
// once, while it still makes sense (before its `lateUntil`), else dropped.
//
// Clicks on what it showed are answered as in the application
// (ReminderResponse); bringing Tessaly to the front is `activate`.
class ReminderAgent : public QObject {
    Q_OBJECT
public:
    ReminderAgent(NotificationPresenter& presenter, WallClockAlarm& clock, QString pendingPath,
                  QString deliveredPath, QObject* parent = nullptr);
    ~ReminderAgent() override;

    // Reads the pending set, follows its folder, shows what is due and sets
    // the alarm for the next request.
    void start();
    void setActivate(std::function<void()> activate) { m_activate = std::move(activate); }
    // How "参加" hands the meeting to Nurrel; MeetingJoin's by default.
    void setHandOff(ReminderResponse::HandOff handOff) { m_handOff = std::move(handOff); }

    // The requests still to be shown, in the order of the pending set.
    QList<NotificationRequest> pending() const { return m_pending; }
    // When the alarm rings next; invalid when nothing waits.
    QDateTime alarm() const { return m_alarm; }

public Q_SLOTS:
    // Shows what is due now (late ones while they still make sense) and sets
    // the alarm for the next.
    void check();
    // Reads the pending set again; a set that differs replaces the old one.
    void reload();

Q_SIGNALS:
    // A request is being shown (it is already in the delivered log).
    void showing(const QString& identifier);
    // A request came due too late to make sense and was dropped.
    void dropped(const QString& identifier);

private:
    QCoro::Task<> send();

    NotificationPresenter& m_presenter;
    WallClockAlarm& m_clock;
    QString m_pendingPath;
    DeliveredLog m_delivered;
    QFileSystemWatcher m_watcher;
    std::function<void()> m_activate;
    ReminderResponse::HandOff m_handOff;
    // As last read from the file, to tell a change from a rewrite.
    QList<NotificationRequest> m_loaded;
    bool m_hasLoaded = false;
    QList<NotificationRequest> m_pending;
    QList<NotificationRequest> m_outbox;
    bool m_sending = false;
    QDateTime m_alarm;
};

} // namespace tessaly
