#pragma once

#include "notify/DeliveredLog.h"
#include "notify/DeliveryRetries.h"
#include "notify/NotificationPresenter.h"
#include "notify/NotificationRequest.h"
#include "notify/PendingSet.h"
#include "notify/ReminderResponse.h"
#include "notify/ShowingList.h"
#include "notify/WallClockAlarm.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>
#include <utility>

namespace tessaly {

// The heart of tessaly-reminders, the per-user agent that shows Tessaly's
// reminders and digests at their time whether the application runs or not.
//
// It reads the pending set the application writes (PendingSet) and reads it
// again whenever the data folder changes; a new set replaces the old one
// whole. Which set it holds is published by its digest (held()), so that
// the application knows whether the agent shows the set it wrote last. An
// unreadable or foreign one is refused (logged, and published as
// refusal()) and the old one kept; so is the old one when the file goes
// (its folder was removed): the application never removes it. The folder
// is followed through its removal and making again (while it is missing,
// the nearest folder above it is watched for it to come back), and the
// folder above it is watched too, so a folder renamed away and replaced is
// noticed at once. A folder removed while a file in it is still open (the
// application's lock) is not reported gone until that file is closed, and
// nothing reports a folder further up renamed away: the folder at the path
// is looked at again at every reload (the application asks for one each
// time it writes a set) and every alarm, and a new one is followed and read.
//
// Reloads that come together are one; a set whose file is the same file of
// the same size and time as the one last read is not read again, so no
// number of calls makes the agent read and hash the set over and over.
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
// What it has taken to show and not yet seen shown is noted (ShowingList):
// an agent killed meanwhile logs at its next start which reminders may not
// have been shown (they are never shown twice). When the last reminder of a
// set that had no room for all is shown, how many were left out is logged.
//
// Clicks on what it showed are answered as in the application
// (ReminderResponse); bringing Tessaly to the front is `activate`.
class ReminderAgent : public QObject {
    Q_OBJECT
public:
    // `showingPath`: where what is being shown is noted (none by default).
    ReminderAgent(NotificationPresenter& presenter, WallClockAlarm& clock, QString pendingPath,
                  QString deliveredPath, QObject* parent = nullptr, QString showingPath = {});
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
    // The digest (PendingSet::digest()) of the set it holds; empty when it
    // holds none.
    QString held() const { return m_held; }

public Q_SLOTS:
    // Shows what is due now (late ones while they still make sense, and
    // tries again what failed) and sets the alarm for the next.
    void check();
    // Reads the pending set again; a set that differs replaces the old one.
    void reload();
    // reload() on the next turn of the event loop, once for all the calls
    // that come before it.
    void reloadSoon();

Q_SIGNALS:
    // A request is being shown (it is already in the delivered log).
    void showing(const QString& identifier);
    // A request came due too late to make sense and was dropped.
    void dropped(const QString& identifier);
    void refusalChanged(const QString& refusal);
    void heldChanged(const QString& digest);
    // A reload asked for with reloadSoon() is done.
    void reloaded();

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
    // Notes what is on its way to the server or waits for another try, and
    // `more` about to be.
    void noteShowing(const QList<NotificationRequest>& more = {});

    // What identifies a version of the set's file without reading it.
    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modified = 0;
        qint64 changed = 0;
        bool operator==(const Stamp&) const = default;
    };

    NotificationPresenter& m_presenter;
    WallClockAlarm& m_clock;
    QString m_pendingPath;
    DeliveredLog m_delivered;
    DeliveryRetries m_retries{"tessaly-reminders"};
    // Made anew for every folder followed: a watcher that saw its folder go
    // may still list it while it no longer watches it.
    QFileSystemWatcher* m_watcher = nullptr;
    QString m_followed;
    // The followed folder's device and inode: made again, it is another
    // one; and those of the folder above it, watched too.
    std::pair<quint64, quint64> m_followedFile;
    std::optional<std::pair<quint64, quint64>> m_followedParent;
    std::function<void()> m_activate;
    ReminderResponse::HandOff m_handOff;
    // Digests (PendingSet::digest()) of the bytes last read (taken or
    // refused) and of the set last taken (held()), to tell a change of the
    // set from a change of something else in its folder, and a new set from
    // the same one written again.
    QString m_readDigest;
    QString m_held;
    // The file last looked at (read, or refused): the same one is not read
    // again.
    std::optional<Stamp> m_lookedAt;
    bool m_reloadQueued = false;
    bool m_hasLoaded = false;
    PendingSet::LeftOut m_leftOut;
    bool m_leftOutTold = false;
    ShowingList m_showing;
    // The request whose showing is under way.
    std::optional<NotificationRequest> m_inFlight;
    QList<NotificationRequest> m_pending;
    QList<NotificationRequest> m_outbox;
    bool m_sending = false;
    QDateTime m_alarm;
    QString m_refusal;
};

} // namespace tessaly
