/*
 * Looks up the OAuth client's id and secret through AppInfo and hands them back only as a complete
 * pair.
 */
#include "google/GoogleClientConfig.h"

#include "platform/AppInfo.h"

using namespace Qt::StringLiterals;

namespace tessaly {

std::optional<GoogleClientConfig> GoogleClientConfig::load()
{
    const auto id = AppInfo::string(u"TessalyGoogleClientID"_s);
    const auto secret = AppInfo::string(u"TessalyGoogleClientSecret"_s);
    if (!id || !secret)
        return std::nullopt;
    return GoogleClientConfig{*id, *secret};
}

} // namespace tessaly
