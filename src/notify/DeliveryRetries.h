#pragma once

#include "notify/NotificationPresenter.h"
#include "notify/NotificationRequest.h"

#include <QDateTime>
#include <QList>

#include <chrono>

namespace tessaly {

// Requests whose showing failed (no notification server, an error, no
// answer), tried again a bounded number of times while they still make sense
// (before their `lateUntil`), each failure and the end logged. Whoever holds
// them noted them as shown already, so no one else shows them meanwhile.
//
// A request the server took without answering may still be shown by that
// server: it goes again only when another server has taken over. Any other
// failure is tried again after a growing wait, or as soon as the server
// changes (one starts).
class DeliveryRetries {
public:
    // Tries in all, the first one included.
    static constexpr int MaxAttempts = 6;

    // `program` starts each log line ("tessaly-reminders").
    explicit DeliveryRetries(const char* program);

    // How long a request waits after its `attempts`-th failed try: 15
    // seconds, doubled with every try.
    static std::chrono::seconds wait(int attempts);

    // Notes that showing `request` failed at `now`, as `delivery` says.
    void failed(const NotificationRequest& request, const NotificationPresenter::Delivery& delivery,
                const QDateTime& now);
    // Forgets a request that was shown in the end.
    void shown(const QString& identifier);
    // Takes the requests to try again now (their wait is over, or the
    // server, as `server` numbers it, changed since they failed), in the
    // order they fell due. Those no longer of use are dropped.
    QList<NotificationRequest> takeDue(const QDateTime& now, quint64 server);
    // When the next try is due by the clock; invalid when none is.
    QDateTime next() const;
    bool isEmpty() const { return m_entries.isEmpty(); }
    // The requests waiting for another try (or being tried), in the order
    // they failed.
    QList<NotificationRequest> requests() const;

private:
    struct Entry {
        NotificationRequest request;
        int attempts = 0;
        // The server it failed with.
        quint64 server = 0;
        // Only another server may have it (the last one took it).
        bool anotherServerOnly = false;
        QDateTime nextTry;
        // Taken for a try that has not ended yet.
        bool trying = false;
    };

    const char* m_program;
    QList<Entry> m_entries;
};

} // namespace tessaly
