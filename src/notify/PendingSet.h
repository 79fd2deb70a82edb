#pragma once

#include "notify/DeliveredLog.h"
#include "notify/NotificationRequest.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// The notifications waiting for their time, as the application hands them to
// the reminder agent: one JSON file in the data folder
// ("reminders-pending.json"), replaced as a whole at every rebuild (written
// atomically, 0600). Only the application's own requests ("event-…",
// "due-…") are in it, at most MaxRequests of them: no more than the
// delivered log remembers, so that none of them is ever shown twice.
//
// The file comes from outside the agent: a reader takes it whole or not at
// all, so a damaged or oversized file, or one that is not the user's own
// (a symbolic link, a file of another user or one that others may write),
// changes nothing of what it had. The writer makes only files the reader
// takes: every text cut to MaxText characters (a meeting link that would
// have to be cut is left out, and the reminder loses its "参加" with it),
// and the requests that fire first kept within MaxRequests and MaxBytes
// (those left out are logged with their count, and the set notes how many
// and from when, so that the agent can tell when its set runs out and the
// application can show, at its next start, those that came due meanwhile).
class PendingSet {
public:
    PendingSet() = delete;

    static constexpr qint64 MaxBytes = 256 * 1024;
    static constexpr int MaxRequests = DeliveredLog::Limit;
    // The longest text of a request, in UTF-16 code units.
    static constexpr qsizetype MaxText = 8192;
    static constexpr int Format = 1;

    // The file in the data folder; empty when that folder cannot be made.
    static QString path();

    // What the set notes of the requests that are not in it.
    struct LeftOut {
        // How many of the application's requests had no room in it.
        int count = 0;
        // From when on reminders may be missing from it: the earliest time
        // of those left out, or an earlier time the writer carries over
        // (reminders of a set before it that may never have been shown).
        // Invalid when nothing is missing.
        QDateTime from;

        bool operator==(const LeftOut&) const = default;
    };

    struct Encoded {
        QByteArray bytes;
        // The identifiers in it.
        QStringList kept;
        // How many of the application's requests are not in it.
        int left = 0;
        LeftOut leftOut;
    };
    // `missedFrom`: an earlier time from which reminders may be missing,
    // noted in the set with those left out of it.
    static Encoded encodeWithin(const QList<NotificationRequest>& requests, const QDateTime& missedFrom = {});
    static QByteArray encode(const QList<NotificationRequest>& requests);
    // The requests, or empty with `problem` saying why the bytes are not a
    // pending set; `leftOut` gets what it notes of those not in it.
    static std::optional<QList<NotificationRequest>> decode(const QByteArray& bytes, QString* problem = nullptr,
                                                            LeftOut* leftOut = nullptr);
    // The digest by which the application and the agent tell sets apart:
    // SHA-256 of the file's bytes, in hexadecimal.
    static QString digest(const QByteArray& bytes);

    struct Written {
        // The identifiers in the file.
        QStringList kept;
        // How many of the requests are not in it.
        int left = 0;
        // The file's digest().
        QString digest;
    };
    // Replaces the file at `path` (making its folder again when it has gone)
    // unless it already holds exactly this set (so its readers are not woken
    // for nothing). False when writing failed; else `written` says what the
    // file holds.
    static bool write(const QString& path, const QList<NotificationRequest>& requests, Written* written,
                      const QDateTime& missedFrom = {});
    static bool write(const QString& path, const QList<NotificationRequest>& requests,
                      QStringList* written = nullptr);
    // A missing file is an empty set (`missing` set); an unreadable,
    // oversized, damaged or foreign one is refused with `problem` set.
    static std::optional<QList<NotificationRequest>> read(const QString& path, QString* problem = nullptr,
                                                          bool* missing = nullptr, LeftOut* leftOut = nullptr);
    // The file's bytes as read() takes them, before they are decoded: empty
    // when it is missing (`missing` set), none when it is refused.
    static std::optional<QByteArray> readBytes(const QString& path, QString* problem = nullptr,
                                               bool* missing = nullptr);
};

} // namespace tessaly
