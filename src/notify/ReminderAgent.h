#pragma once

#include "notify/DeliveredLog.h"
#include "notify/DeliveryRetries.h"
#include "notify/NotificationPresenter.h"
#include "notify/NotificationRequest.h"
#include "notify/ReminderResponse.h"
#include "notify/WallClockAlarm.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QList>
#include <QObject>

#include <functional>
#include <utility>

namespace tessaly {

// The heart of tessaly-reminders, the per-user agent that shows Tessaly's
// reminders and digests at their time whether the application runs or not.
//
// It reads the pending set the application writes (PendingSet) and reads it
// again whenever the data folder changes; a new set replaces the old one
// whole. An unreadable or foreign one is refused (logged, and published as
// refusal() for the application, which then shows its reminders itself) and
// the old one kept; so is the old one when the file goes (its folder was
// removed): the application never removes it. The folder is followed
// through its removal and making again (while it is missing, the nearest
// folder above it is watched for it to come back). A folder removed while
// a file in it is still open (the application's lock) is not reported gone
// until that file is closed: the folder at the path is looked at again at
// every reload (the application asks for one each time it writes a set)
// and every alarm, and a new one is followed and read.
//
// Each request is shown once, at its wall-clock time, through the presenter;
// it is claimed in the delivered log first, so no request is ever shown
// twice, not even after a restart or by the application. A request whose
// time passed while nothing could show it (the machine slept, the agent was
// not running) is shown late, once, while it still makes sense (before its
// `lateUntil`), else dropped. One the notification server did not show is
// tried again (DeliveryRetries); the alarm covers those tries too, so the
// agent still wakes only when something is due.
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
    // Why the last pending set read was refused; empty when it was taken
    // (or none was read yet).
    QString refusal() const { return m_refusal; }

public Q_SLOTS:
    // Shows what is due now (late ones while they still make sense, and
    // tries again what failed) and sets the alarm for the next.
    void check();
    // Reads the pending set again; a set that differs replaces the old one.
    void reload();

Q_SIGNALS:
    // A request is being shown (it is already in the delivered log).
    void showing(const QString& identifier);
    // A request came due too late to make sense and was dropped.
    void dropped(const QString& identifier);
    void refusalChanged(const QString& refusal);

private:
    QCoro::Task<> send();
    // Watches the set's folder (or the nearest one above while it is
    // missing); true when that is another folder than before, or when no
    // folder could be watched.
    bool follow();
    void ring();
    void readSet();
    void setRefusal(const QString& refusal);
    void setAlarm();

    NotificationPresenter& m_presenter;
    WallClockAlarm& m_clock;
    QString m_pendingPath;
    DeliveredLog m_delivered;
    DeliveryRetries m_retries{"tessaly-reminders"};
    // Made anew for every folder followed: a watcher that saw its folder go
    // may still list it while it no longer watches it.
    QFileSystemWatcher* m_watcher = nullptr;
    QString m_followed;
    // The followed folder's device and inode: made again, it is another one.
    std::pair<quint64, quint64> m_followedFile;
    std::function<void()> m_activate;
    ReminderResponse::HandOff m_handOff;
    // Digests of the bytes last read (taken or refused) and of the set last
    // taken, to tell a change of the set from a change of something else in
    // its folder, and a new set from the same one written again.
    QByteArray m_readDigest;
    QByteArray m_takenDigest;
    bool m_hasLoaded = false;
    QList<NotificationRequest> m_pending;
    QList<NotificationRequest> m_outbox;
    bool m_sending = false;
    QDateTime m_alarm;
    QString m_refusal;
};

} // namespace tessaly
