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

    using QObject::QObject;

    // Whether notifications can be shown at all. Never throws.
    virtual QCoro::Task<Authorisation> authorisation() = 0;
    // Shows `request` now. Never throws; a failure is dropped.
    virtual QCoro::Task<> present(NotificationRequest request) = 0;

Q_SIGNALS:
    void responded(const tessaly::NotificationResponse& response);
};

} // namespace tessaly
