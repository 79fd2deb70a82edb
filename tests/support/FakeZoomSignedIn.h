#pragma once

// The application signed in to the fake Zoom: the fake listens on
// 127.0.0.1, the environment points at it, the configured client id is the
// fake's, and a refresh token it knows is in the keyring.

#include "fakes/FakeZoom.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"

#include <QJsonObject>
#include <QString>

namespace tessaly::test {

// False when the fake could not listen (then nothing else is set).
[[nodiscard]] inline bool signInToFakeZoom(FakeZoom& zoomServer)
{
    if (!zoomServer.listen())
        return false;
    zoomServer.exportEnvironment();
    QJsonObject info = AppInfo::all();
    info.insert(QStringLiteral("TessalyZoomClientID"), zoomServer.oauth().clientID());
    AppInfo::setForTesting(info);
    Keychain::write(QStringLiteral("zoom-refresh-token"), zoomServer.oauth().issueRefreshToken());
    return true;
}

} // namespace tessaly::test
