/*
 * Decides what a click on a notification does. handle passes the user info through meetingOf,
 * which takes an entry when its type and range fit and otherwise leaves it empty or, for the
 * title, uses a default; it then opens the meeting or calls the activate callback. Nothing is kept
 * between calls.
 */
#include "notify/ReminderResponse.h"

#include "meetings/MeetingJoin.h"
#include "platform/UrlOpener.h"

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace tessaly {

ReminderResponse::Meeting ReminderResponse::meetingOf(const QVariantMap& info)
{
    std::optional<QUrl> url;
    const QVariant urlValue = info.value(u"url"_s);
    if (urlValue.typeId() == QMetaType::QString) {
        const QUrl parsed(urlValue.toString(), QUrl::StrictMode);
        const QString scheme = parsed.scheme().toLower();
        // Only web meetings are opened from a notification.
        if (parsed.isValid() && (scheme == u"http"_s || scheme == u"https"_s) && !parsed.host().isEmpty())
            url = parsed;
    }
    const QVariant titleValue = info.value(u"title"_s);
    const QString title = titleValue.typeId() == QMetaType::QString ? titleValue.toString() : u"会議"_s;
    const auto instant = [&](const QString& key) -> std::optional<QDateTime> {
        const QVariant value = info.value(key);
        // An integer is refused as well; ReminderStage divides milliseconds by 1000.0, so the
        // seconds it stores are doubles.
        if (value.typeId() != QMetaType::Double)
            return std::nullopt;
        const double seconds = value.toDouble();
        // Far beyond any meeting (year 5000 and more): not a usable time.
        if (!std::isfinite(seconds) || std::abs(seconds) > 1e11)
            return std::nullopt;
        // The bound above keeps the product within 1e14, far inside qint64; 1700000000.5 becomes
        // 1700000000500 ms.
        return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0), Qt::UTC);
    };
    const std::optional<QDateTime> start = instant(u"start"_s);
    const std::optional<QDateTime> end = instant(u"end"_s);

    return {url, title, start, end};
}

void ReminderResponse::handle(const NotificationResponse& response, const std::function<void()>& activate,
                              const HandOff& handOff)
{
    const auto [url, title, start, end] = meetingOf(response.userInfo);
    // A join without a usable address falls through to activate below.
    if (response.actionIdentifier == u"join"_s && url) {
        UrlOpener::open(*url);
        // The address is opened even when a time is absent; the hand-off needs both.
        if (start && end) {
            if (handOff)
                handOff(title, *start, *end);
            else
                MeetingJoin::openNurrel(title, *start, *end);
        }
        return;
    }
    if (activate)
        activate();
}

} // namespace tessaly
