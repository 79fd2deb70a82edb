/*
 * Decodes GitHub's device-code answer into plain values without checking ranges;
 * GitHubAuth::waitForTokenWith caps expires_in and clamps interval when it uses them.
 */
#include "github/GitHubDeviceCode.h"

using namespace Qt::StringLiterals;

namespace tessaly {

GitHubDeviceCode GitHubDeviceCode::fromJson(const JsonObject& o)
{
    GitHubDeviceCode code;
    code.device_code = o.string("device_code"_L1);
    code.user_code = o.string("user_code"_L1);
    code.verification_uri = o.string("verification_uri"_L1);
    code.expires_in = o.integer("expires_in"_L1);
    code.interval = o.integer("interval"_L1);
    return code;
}

} // namespace tessaly
