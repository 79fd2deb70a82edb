#pragma once

#include <QString>

#include <optional>

namespace tessaly {

// The OAuth client of this installation, from Info.json only; there is no
// built-in default.
struct GoogleClientConfig {
    QString clientID;
    QString clientSecret;

    // Present when both "TessalyGoogleClientID" and "TessalyGoogleClientSecret"
    // are texts (empty texts count). Absent means "not configured".
    static std::optional<GoogleClientConfig> load();

    bool operator==(const GoogleClientConfig&) const = default;
};

} // namespace tessaly
