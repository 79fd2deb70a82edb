#pragma once

#include "notify/NotificationPresenter.h"

#include <QDBusConnection>
#include <QList>
#include <QStringList>

namespace tessaly {

// Shows notifications through the desktop's notification service
// (org.freedesktop.Notifications): buttons only when the server lists the
// "actions" capability, the body escaped when it lists "body-markup", and
// the application's desktop entry as a hint. Title and body go without
// control characters, each line a bidirectional isolate (DisplayText). A click on a notification or on
// one of its buttons comes back as responded(); clicks on notifications this
// instance did not show are ignored.
//
// Every call is asynchronous with a time-out, so a hung server never holds
// the window up. How each showing went is told to the caller: no server, an
// error, or no answer to GetCapabilities (Notify then not sent) is a failure
// safe to try again; no answer to Notify means the server has it. The owner
// of the service's name is followed, so that a server that starts or takes
// over is noticed (serverChanged()).
class FreedesktopNotifications final : public NotificationPresenter {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");
    static constexpr int CallTimeoutMs = 5000;
    // How many shown notifications are remembered for their clicks.
    static constexpr int Remembered = 200;

    // `timeoutMs`: how long each call may take.
    explicit FreedesktopNotifications(QDBusConnection bus, int timeoutMs = CallTimeoutMs, QObject* parent = nullptr);

    // Authorised when the service is running or can be started.
    QCoro::Task<Authorisation> authorisation() override;
    QCoro::Task<Delivery> present(NotificationRequest request) override;
    quint64 server() const override { return m_server; }

private Q_SLOTS:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    struct Shown {
        uint id;
        QString identifier;
        QVariantMap userInfo;
    };
    struct Capabilities {
        QStringList list;
        // The server is there and answered (also with an error of its own).
        bool answered = false;
        QString problem;
    };
    QCoro::Task<Capabilities> capabilities();

    QDBusConnection m_bus;
    int m_timeoutMs;
    QList<Shown> m_shown;
    quint64 m_server = 0;
};

} // namespace tessaly
