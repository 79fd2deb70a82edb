/*
 * Shows requests through the desktop's notification server over D-Bus and turns the server's
 * signals back into responses. present() asks for the server's capabilities, shapes the request to
 * fit them, sends it and remembers the returned id in `m_shown`; actionInvoked() finds the request
 * by that id, and notificationClosed() forgets it. `m_server` counts changes of the server, and
 * deliveries carry the number so that a retry can tell whether another server has come. The object
 * may be destroyed while a call is pending, so coroutines check a QPointer before they touch
 * members again.
 */
#include "notify/FreedesktopNotifications.h"

#include "core/DisplayText.h"
#include "notify/ReminderStage.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

const QString interfaceName = u"org.freedesktop.Notifications"_s;

// Addressed to the bus itself, which answers even when no notification server runs.
QDBusMessage busCall(const QString& method)
{
    return QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                          u"org.freedesktop.DBus"_s, method);
}

// A reply without arguments does not count, so callers may take the first argument unchecked.
bool isReply(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

// The call timed out: the server may have taken it.
bool isNoAnswer(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    return name == u"org.freedesktop.DBus.Error.NoReply"_s || name == u"org.freedesktop.DBus.Error.Timeout"_s
           || name == u"org.freedesktop.DBus.Error.TimedOut"_s;
}

// No one owns the name, and the bus cannot start anyone for it.
bool isNoServer(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    return name == u"org.freedesktop.DBus.Error.ServiceUnknown"_s
           || name == u"org.freedesktop.DBus.Error.NameHasNoOwner"_s
           || name == u"org.freedesktop.DBus.Error.Disconnected"_s;
}

// Expects a message that isReply() turned down. An error is told by its name alone, without the
// text the server sent with it.
QString problemOf(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ErrorMessage)
        return u"an answer without an identifier"_s;
    const QString name = reply.errorName().isEmpty() ? u"an error"_s : reply.errorName();
    if (isNoServer(reply))
        return u"no notification server: "_s + name;
    if (isNoAnswer(reply))
        return u"no answer: "_s + name;
    return name;
}

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, int timeoutMs, QObject* parent)
    : NotificationPresenter(parent)
    , m_bus(std::move(bus))
    , m_timeoutMs(timeoutMs)
{
    if (!m_bus.isConnected())
        return;
    // These slots are matched by their text at run time, so a renamed slot or changed parameter
    // types would still compile but no longer receive the signal.
    m_bus.connect(service, path, interfaceName, u"ActionInvoked"_s, this, SLOT(actionInvoked(uint, QString)));
    m_bus.connect(service, path, interfaceName, u"NotificationClosed"_s, this,
                  SLOT(notificationClosed(uint, uint)));
    // An owner change covers a server that starts, one that ends and one that takes over from
    // another.
    auto* watcher = new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
        // Counted before the signal, so that a present() started from a connected slot already
        // takes the new number.
        ++m_server;
        Q_EMIT serverChanged();
    });
}

QCoro::Task<NotificationPresenter::Authorisation> FreedesktopNotifications::authorisation()
{
    if (!m_bus.isConnected())
        co_return Authorisation::Denied;
    QPointer<FreedesktopNotifications> self(this);
    QDBusMessage hasOwner = busCall(u"NameHasOwner"_s);
    hasOwner << service;
    const QDBusMessage owner = co_await m_bus.asyncCall(hasOwner, m_timeoutMs);
    if (!self)
        co_return Authorisation::Denied;
    if (isReply(owner) && owner.arguments().first().toBool())
        co_return Authorisation::Authorised;
    // No server runs yet, but one the bus can start on demand is good enough: the first call to it
    // starts it.
    const QDBusMessage names = co_await m_bus.asyncCall(busCall(u"ListActivatableNames"_s), m_timeoutMs);
    if (isReply(names) && names.arguments().first().toStringList().contains(service))
        co_return Authorisation::Authorised;
    co_return Authorisation::Denied;
}

QCoro::Task<FreedesktopNotifications::Capabilities> FreedesktopNotifications::capabilities()
{
    const QDBusMessage call = QDBusMessage::createMethodCall(service, path, interfaceName, u"GetCapabilities"_s);
    const QDBusMessage reply = co_await m_bus.asyncCall(call, m_timeoutMs);
    if (isReply(reply))
        co_return Capabilities{reply.arguments().first().toStringList(), true, {}};
    // A server's own error (it has no GetCapabilities, say): it is there,
    // with no capabilities to speak of.
    co_return Capabilities{{}, !isNoAnswer(reply) && !isNoServer(reply), problemOf(reply)};
}

QCoro::Task<NotificationPresenter::Delivery> FreedesktopNotifications::present(NotificationRequest request)
{
    using Outcome = Delivery::Outcome;
    // Taken before the first wait: if the server changes during the calls, the delivery bears the
    // old number and DeliveryRetries sees the difference.
    const quint64 server = m_server;
    if (!m_bus.isConnected())
        co_return Delivery{Outcome::NotShown, u"no session bus"_s, server};
    QPointer<FreedesktopNotifications> self(this);
    const Capabilities caps = co_await capabilities();
    if (!self)
        co_return Delivery{Outcome::NotShown, u"ended"_s, server};
    // Nothing was sent that could be shown: safe to try again.
    if (!caps.answered)
        co_return Delivery{Outcome::NotShown, caps.problem, server};

    QStringList actions;
    // The list alternates key and label; the key comes back in actionInvoked(). A server without
    // actions gets an empty list.
    if (caps.list.contains(u"actions"_s)) {
        actions << NotificationResponse::defaultAction << u"開く"_s;
        if (request.category == ReminderStage::meetingCategory)
            actions << u"join"_s << u"参加"_s;
    }
    QVariantMap hints{{u"desktop-entry"_s, u"tessaly"_s}};
    if (request.sound && caps.list.contains(u"sound"_s))
        hints.insert(u"sound-name"_s, u"message-new-instant"_s);
    // Titles, places and issue titles come from outside: no control
    // characters, and no override that could turn the server's text around.
    const QString title = DisplayText::forDisplay(request.title);
    const QString plainBody = DisplayText::forDisplay(request.body);
    // A server that reads markup would take "a < b" for the start of a tag, so it gets "a &lt; b";
    // any other would show the escape itself, so it gets the plain text.
    const QString body = caps.list.contains(u"body-markup"_s) ? plainBody.toHtmlEscaped() : plainBody;

    QDBusMessage notify = QDBusMessage::createMethodCall(service, path, interfaceName, u"Notify"_s);
    // The explicit uint and int settle the D-Bus types of the call. The 0 replaces no earlier
    // notification, and -1 leaves the time on screen to the server.
    notify << u"TESSALY"_s << uint(0) << u"tessaly"_s << title << body << actions << hints << int(-1);
    const QDBusMessage reply = co_await m_bus.asyncCall(notify, m_timeoutMs);
    // The outcome still follows the reply, but the id is not remembered, as the list went with the
    // object.
    if (!self)
        co_return Delivery{isReply(reply) ? Outcome::Shown : Outcome::NotShown, u"ended"_s, server};
    // After a timeout the notification may yet appear, so this case is kept apart: DeliveryRetries
    // does not send it to the same server again.
    if (!isReply(reply))
        co_return Delivery{isNoAnswer(reply) ? Outcome::NoAnswer : Outcome::NotShown, problemOf(reply), server};
    const uint id = reply.arguments().first().toUInt();
    m_shown.append({id, request.identifier, request.userInfo});
    // The oldest go first; an action on a notification dropped here finds no entry and is ignored.
    while (m_shown.size() > Remembered)
        m_shown.removeFirst();
    co_return Delivery{Outcome::Shown, {}, server};
}

void FreedesktopNotifications::actionInvoked(uint id, const QString& action)
{
    for (const Shown& shown : std::as_const(m_shown)) {
        if (shown.id == id) {
            // The entry stays until the server reports the notification closed. Returning at once
            // also keeps the loop from going on over a list that a connected slot may have
            // changed.
            Q_EMIT responded({action, shown.identifier, shown.userInfo});
            return;
        }
    }
}

void FreedesktopNotifications::notificationClosed(uint id, uint)
{
    // The reason for closing is not used; an id that is not in the list changes nothing.
    m_shown.removeIf([id](const Shown& shown) { return shown.id == id; });
}

} // namespace tessaly
