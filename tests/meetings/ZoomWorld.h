#pragma once

// A world for the Zoom tests: a fake Zoom on 127.0.0.1 that the environment
// points at, the configured client id, an in-memory keyring, the fake
// browser and a manual clock. Header-only: shared by tests/meetings/.

#include "fakes/FakeBrowser.h"
#include "fakes/FakeZoom.h"
#include "meetings/ZoomAuth.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "support/Await.h"
#include "support/ManualClock.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QTcpSocket>

#include <memory>

namespace tessaly::test {

inline QString zoomTokenKey()
{
    return QStringLiteral("zoom-refresh-token");
}

struct ZoomWorld {
    FakeZoom zoom;
    FakeBrowser browser;
    ManualClock clock;
    bool listening = false;

    ZoomWorld()
    {
        Keychain::setStore(std::make_unique<MemorySecretStore>());
        listening = zoom.listen();
        zoom.exportEnvironment();
        AppInfo::setForTesting({{QStringLiteral("TessalyZoomClientID"), zoom.oauth().clientID()}});
    }
    ~ZoomWorld() { AppInfo::setForTesting({}); }

    // Starts signed in: a refresh token the fake knows, in the keyring.
    QString storeRefreshToken()
    {
        const QString token = zoom.oauth().issueRefreshToken();
        Keychain::write(zoomTokenKey(), token);
        return token;
    }
    std::optional<QString> storedToken() const { return Keychain::read(zoomTokenKey()); }
    int tokenRequests() const { return zoom.count(FakeZoom::TokenPath, "POST"); }
};

// Whether nothing listens on the port any more.
inline bool portIsClosed(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    return socket.error() == QAbstractSocket::ConnectionRefusedError;
}

} // namespace tessaly::test
