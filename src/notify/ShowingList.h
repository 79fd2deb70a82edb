#pragma once

#include "notify/NotificationRequest.h"

#include <QList>
#include <QString>

namespace tessaly {

// The reminders the agent has taken to show and not yet seen shown: noted
// in the delivered log (so they are never shown twice) but not yet taken by
// the notification server, or waiting for another try. They are kept in a
// small file of their own beside the delivered log
// ("reminders-showing.json", 0600, at most MaxEntries), so that an agent
// killed meanwhile can say at its next start which reminders may not have
// been shown. It is written at every step of a delivery, so it is not synced
// to the disk: it has to outlast a kill of the agent, not a power failure.
class ShowingList {
public:
    static constexpr int MaxEntries = 500;
    static constexpr qint64 MaxBytes = 128 * 1024;

    struct Entry {
        QString identifier;
        QString title;
    };

    // `path` empty: nothing is kept.
    explicit ShowingList(QString path);

    // The file beside the delivered log in the data folder.
    static QString defaultPath();

    // What the file holds (a run that ended while showing them), and the
    // file removed. A damaged file gives nothing.
    QList<Entry> take();
    // Writes `showing` as the file (removes it when there is none); a list
    // the same as the last written is not written again.
    void set(const QList<NotificationRequest>& showing);

private:
    QString m_path;
    QStringList m_written;
};

} // namespace tessaly
