// Feeds arbitrary bytes to the decoding of Zoom's answers: the token
// endpoint's reply and the reply to a created meeting, and to the error
// shown for any other answer. Decoding either succeeds or throws JsonError,
// and what it accepts keeps its promises: tokens fit a header, a meeting
// has a positive number and a web link, and its notes name that link.
#include "FuzzText.h"
#include "core/BearerToken.h"
#include "core/Json.h"
#include "meetings/ZoomAPI.h"
#include "meetings/ZoomAuth.h"
#include "meetings/ZoomError.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>

using namespace tessaly;
using tessaly::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const ZoomAuth::TokenReply reply = ZoomAuth::decodeTokenReply(bytes);
        check(isUsableBearerToken(reply.accessToken));
        check(!reply.refreshToken || isUsableBearerToken(*reply.refreshToken));
    } catch (const JsonError&) {
    }

    try {
        const ZoomMeeting meeting = ZoomAPI::decodeMeeting(bytes);
        check(meeting.id > 0);
        const QUrl link(meeting.join_url);
        check(link.isValid() && !link.host().isEmpty());
        const QString scheme = link.scheme().toLower();
        check(scheme == QLatin1String("https") || scheme == QLatin1String("http"));
        const QString notes = meeting.text();
        check(notes.contains(meeting.join_url));
        check(notes.contains(ZoomMeeting::spaced(meeting.id)));
    } catch (const JsonError&) {
    }

    const QString body = QString::fromUtf8(bytes);
    for (const int status : {400, 401, 404, 429, 500}) {
        const ZoomError error = ZoomError::http(status, body);
        // The reply's text is the detail, never part of the message.
        check(error.message() == ZoomError::http(status, {}).message());
        check(error.detail().has_value());
    }
    return 0;
}
