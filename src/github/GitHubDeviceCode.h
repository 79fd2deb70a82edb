#pragma once

#include "core/Json.h"

#include <QString>

namespace tessaly {

// GitHub's answer to the device-code request. The user types `user_code` on
// the page at `verification_uri`; the sign-in polls with `device_code`.
// Both codes expire after `expires_in` seconds; `interval` is GitHub's
// minimum number of seconds between two polls.
struct GitHubDeviceCode {
    QString device_code;
    QString user_code;
    QString verification_uri;
    qint64 expires_in = 0;
    qint64 interval = 0;

    // Every field is required; throws JsonError.
    static GitHubDeviceCode fromJson(const JsonObject& object);

    bool operator==(const GitHubDeviceCode&) const = default;
};

} // namespace tessaly
