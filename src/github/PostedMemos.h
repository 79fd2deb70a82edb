#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace tessaly {

// The memos GitHub took for closes of issues that then failed, by issue,
// kept until the close succeeds, so that a close tried again, also after a
// restart, does not post the same memo a second time. Kept in a small file
// of its own in the data folder ("github-posted-memos.json", 0600, written
// atomically), at most Limit issues (the newest), each memo as a digest.
// Without a data folder they are kept in memory only.
class PostedMemos {
public:
    static constexpr int Limit = 100;
    static constexpr qint64 MaxBytes = 64 * 1024;

    // Reads `path` (empty: memory only). A file that is damaged, too large
    // or not the user's own counts as empty.
    explicit PostedMemos(QString path);

    // The file in the data folder; empty when that folder cannot be made.
    static QString defaultPath();

    // Whether GitHub took `memo` on the issue for a close that then failed.
    bool contains(const QString& issueID, const QString& memo) const;
    // GitHub took `memo` on the issue; it replaces any before it. When the
    // file cannot be written, it is remembered for this run only.
    void add(const QString& issueID, const QString& memo);
    // The issue is closed: its memo is forgotten.
    void remove(const QString& issueID);

private:
    static QString digest(const QString& memo);
    void write() const;

    QString m_path;
    // Issue id and memo digest, oldest first.
    QList<QPair<QString, QString>> m_memos;
};

} // namespace tessaly
