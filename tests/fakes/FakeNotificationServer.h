#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace tessaly::test {

// A desktop notification server (org.freedesktop.Notifications) on its own
// connection to the session bus: it records every Notify call, answers
// GetCapabilities with what the test sets, can hang (never answer, at all or
// only to Notify), and sends ActionInvoked and NotificationClosed when the
// test says so.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notification {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        // The unique bus name of the one who asked.
        QString sender;
    };

    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")};
    // Takes calls but never answers them.
    bool hang = false;
    // Answers GetCapabilities but takes Notify calls without answering them
    // (the notification may still be shown: the call was taken).
    bool hangNotify = false;
    QList<Notification> notifications;

    FakeNotificationServer();
    ~FakeNotificationServer() override;

    // Takes the name on the session bus; false when the bus is not there or
    // the name is taken.
    bool start();
    void stop();

    void invoke(uint id, const QString& action);
    void close(uint id, uint reason = 2);

public Q_SLOTS:
    QStringList GetCapabilities(const QDBusMessage& message);
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout,
                const QDBusMessage& message);
    void CloseNotification(uint id);
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

Q_SIGNALS:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    uint m_nextId = 1;
    bool m_started = false;
};

} // namespace tessaly::test
