#pragma once

#include <QString>

#include <optional>

namespace tessaly {

// One running application per data folder ($XDG_DATA_HOME/Tessaly), with
// or without a session bus: an flock on "tessaly.lock" there, held from
// take() until the object goes (with the process, also a killed one: the
// kernel lets go of it, so a lock left by a crash never blocks the next
// start). The file holds the holder's process id, for the message of a
// later copy. Its descriptor is not inherited by programs the application
// starts (the reminder agent), so none of them holds the lock after it.
// The folder (or the file) removed while the lock is held: the lock is
// taken again in the folder made anew, as soon as a writer of this process
// makes it again (AppPaths::ensurePrivateFolder), so that a copy started
// later is still refused.
class DataFolderLock {
public:
    enum class Result {
        Taken,       // this copy holds the lock
        HeldElsewhere, // another copy runs on the same data
        Unavailable, // the folder or the file cannot be used: no lock to take
    };

    static constexpr auto FileName = "tessaly.lock";

    // `folder`: the data folder unless a test gives another.
    explicit DataFolderLock(QString folder = {});
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Takes the lock without waiting.
    Result take();
    // Lets go of it (as the destructor does).
    void release();

    QString path() const;
    // The process id written by the copy that holds the lock, as read after
    // take() failed; none when it cannot be read.
    std::optional<qint64> holder() const { return m_holder; }

    // The message of a later copy, for stderr.
    static QString heldMessage(const QString& folder, std::optional<qint64> holder);

private:
    // Opens the file and locks it without waiting; the descriptor, or -1
    // with `result` saying why (and `m_holder` read when it is held).
    int openLocked(Result& result);
    // Takes the lock again when its file is no longer the one at its path
    // (removed, or its folder removed and made again); logged.
    void renewHeld();
    static void folderEnsured(const QString& folder);

    QString m_folder;
    int m_fd = -1;
    std::optional<qint64> m_holder;
    bool m_renewFailed = false;
};

} // namespace tessaly
