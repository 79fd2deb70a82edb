#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// The memos sent with closes of issues, one record for each issue and
// account: written before the memo goes out, with the memo's digest, the
// time, and whether GitHub's answer came ("unknown" until it does). An
// answer can be lost (a gateway's 502, a connection closed, an answer after
// the idle time-out, the program ended) when GitHub has taken the memo all
// the same; so a close of an issue that has a record of its account reads
// the issue's latest comments first, and posts the memo only when it is not
// among those the user made since the record's time. A record never decides
// that by itself.
//
// Records belong to the account that wrote them. A record goes once its
// close has succeeded and the cache file holds the closed issue; until then
// a start from the cache can still show the issue open. Kept in a small file
// of its own in the data folder ("github-posted-memos.json", 0600, written
// atomically), at most Limit records (the newest); the memo itself is not
// kept, only its digest. Without a data folder they are kept in memory only.
class PostedMemos {
public:
    static constexpr int Limit = 100;
    static constexpr qint64 MaxBytes = 64 * 1024;

    struct Record {
        QString issue;   // the issue's node id
        QString account; // the login of the account that sent it
        QString digest;  // of the memo as sent
        QDateTime at;    // when it was about to go out
        bool answered = false; // GitHub's answer to it came
        bool operator==(const Record&) const = default;
    };

    // Reads `path` (empty: memory only), after removing what a write that
    // never ended left beside it. A file that is damaged, too large or not
    // the user's own counts as empty; so do entries that lack a field.
    explicit PostedMemos(QString path);

    // The file in the data folder; empty when that folder cannot be made.
    static QString defaultPath();
    // The digest a record keeps of a memo.
    static QString digest(const QString& memo);

    // The record of the issue's memo sent from this account, if any.
    std::optional<Record> find(const QString& issueID, const QString& account) const;
    // The memo is about to be sent at `at`: its record replaces any of the
    // issue and account before it. When the file cannot be written, it is
    // remembered for this run only.
    void sending(const QString& issueID, const QString& account, const QString& memo, const QDateTime& at);
    // GitHub answered that it took the memo.
    void answered(const QString& issueID, const QString& account);
    // The issue's close has succeeded and is in the cache file.
    void remove(const QString& issueID, const QString& account);

    const QList<Record>& records() const { return m_records; }

private:
    void write() const;

    QString m_path;
    // Oldest first.
    QList<Record> m_records;
};

} // namespace tessaly
