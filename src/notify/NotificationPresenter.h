#pragma once

#include "notify/NotificationRequest.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace tessaly {

// What shows a due notification to the user: the desktop's notification
// service, or a recorder in tests. It reports what the user did with a
// notification it showed.
class NotificationPresenter : public QObject {
    Q_OBJECT
public:
    enum class Authorisation { Authorised, Denied };

    // How one attempt to show a notification ended.
    struct Delivery {
        enum class Outcome {
            Shown,
            // Not shown, and safe to try again: no server, an error, or the
            // server never took the notification.
            NotShown,
            // The server took the notification but did not answer: it may
            // still show it, so it goes again only to another server.
            NoAnswer,
        };
        Outcome outcome = Outcome::Shown;
        // Why it was not shown, for the log.
        QString problem;
        // The server (as server() numbers them) that took it without answer.
        quint64 server = 0;
    };

    using QObject::QObject;

    // Whether notifications can be shown at all. Never throws.
    virtual QCoro::Task<Authorisation> authorisation() = 0;
    // Shows `request` now and says how that went. Never throws.
    virtual QCoro::Task<Delivery> present(NotificationRequest request) = 0;
    // The notification server now, a number that changes whenever the
    // server goes or another one takes over (serverChanged()).
    virtual quint64 server() const { return 0; }

Q_SIGNALS:
    void responded(const tessaly::NotificationResponse& response);
    // A notification server came, went or took over from another.
    void serverChanged();
};

} // namespace tessaly
