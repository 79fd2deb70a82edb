#pragma once

#include <QString>
#include <QStringList>

namespace tessaly {

// The identifiers of the notifications already shown, newest last, kept
// across restarts in a small file of their own in the data folder
// ("reminders-delivered.json", at most Limit identifiers, 0600), so that no
// request is shown twice: not after a restart of the agent, not when the
// application showed it itself.
//
// Whoever shows a request claims it before showing it. Claims from the
// application and the agent are serialised by a lock file beside it. The
// folder is made again when it has gone.
class DeliveredLog {
public:
    static constexpr int Limit = 500;
    static constexpr qint64 MaxBytes = 128 * 1024;

    // `path` empty: remembers in memory only.
    explicit DeliveredLog(QString path);

    // The file in the data folder; empty when that folder cannot be made.
    static QString defaultPath();

    // Reads the file again (what another process added meanwhile). A
    // damaged or oversized file counts as empty, with a message in the log.
    void reload();
    bool contains(const QString& identifier) const { return m_ids.contains(identifier); }
    // Remembers `identifier`; false when the file could not be written.
    bool add(const QString& identifier);

    enum class Claim {
        Claimed,      // noted now: the caller shows it
        AlreadyShown, // someone noted it before: show nothing
        Unrecorded,   // not noted, the file could not be written: show it all the same
    };
    // Notes `identifier` unless someone (this process or the other) noted
    // it already, in one step under the lock, so that of two that come to
    // the same request at once only one shows it.
    Claim claim(const QString& identifier);
    QStringList identifiers() const { return m_ids; }

private:
    void readFile();

    QString m_path;
    QStringList m_ids;
};

} // namespace tessaly
