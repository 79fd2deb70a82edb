// Feeds arbitrary bytes to the decoding of Google's replies other than
// events: the token endpoint's answer, error answers of the token endpoint
// and the Calendar API (with the texts the user is shown for them), and a
// page of the calendar list, and the reply to a created event. Decoding either succeeds or throws JsonError;
// an error answer always decodes to something to show.
#include "core/Json.h"
#include "google/CalendarListPage.h"
#include "google/GoogleAPIFailure.h"
#include "google/GoogleAuth.h"
#include "google/GoogleCalendarAPI.h"
#include "google/GoogleError.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

using namespace tessaly;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const GoogleAuth::TokenResponse token = GoogleAuth::decodeTokenResponse(bytes);
        (void)token.accessToken.toUtf8();
    } catch (const JsonError&) {
    }

    for (const int status : {400, 401, 403, 404, 409, 410, 429, 500, 503}) {
        const GoogleError error = GoogleError::api(GoogleAPIFailure(status, bytes));
        (void)error.message();
        (void)error.detail();
        (void)error.action();
        (void)error.failure().serviceDisabled();
    }
    const GoogleError refused = GoogleError::http(400, QString::fromUtf8(bytes));
    (void)refused.message();
    (void)refused.detail();

    try {
        const CalendarListPage page = CalendarListPage::parse(bytes);
        for (const CalendarInfo& calendar : page.items)
            (void)calendar.shownName();
    } catch (const JsonError&) {
    }

    if (const std::optional<QString> id = GoogleCalendarAPI::createdEventID(bytes)) {
        // Only an object's text "id" names the new event.
        if (!(QJsonDocument::fromJson(bytes).object().value(QLatin1String("id")).toString() == *id))
            __builtin_trap();
    }
    return 0;
}
