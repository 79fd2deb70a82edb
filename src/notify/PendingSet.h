#pragma once

#include "notify/NotificationRequest.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// The notifications waiting for their time, as the application hands them to
// the reminder agent: one JSON file in the data folder
// ("reminders-pending.json"), replaced as a whole at every rebuild (written
// atomically, 0600). Only the application's own requests ("event-…",
// "due-…") are in it, at most MaxRequests of them.
//
// The file comes from outside the agent: a reader takes it whole or not at
// all, so a damaged or oversized file changes nothing of what it had.
class PendingSet {
public:
    PendingSet() = delete;

    static constexpr qint64 MaxBytes = 256 * 1024;
    static constexpr int MaxRequests = 50;
    static constexpr int Format = 1;

    // The file in the data folder; empty when that folder cannot be made.
    static QString path();

    static QByteArray encode(const QList<NotificationRequest>& requests);
    // The requests, or empty with `problem` saying why the bytes are not a
    // pending set.
    static std::optional<QList<NotificationRequest>> decode(const QByteArray& bytes, QString* problem = nullptr);

    // Replaces the file at `path` unless it already holds exactly this set
    // (so its readers are not woken for nothing). False when writing failed.
    static bool write(const QString& path, const QList<NotificationRequest>& requests);
    // A missing file is an empty set; an unreadable, oversized or damaged one
    // is refused with `problem` set.
    static std::optional<QList<NotificationRequest>> read(const QString& path, QString* problem = nullptr);
};

} // namespace tessaly
