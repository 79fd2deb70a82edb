#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace tessaly::test {

// One fake remote service as the tessaly-fakes program runs it: it listens
// on a port of 127.0.0.1 and names the environment variables that point the
// application at it.
class FakeService {
public:
    virtual ~FakeService() = default;

    // A short name for listings ("google", "github").
    virtual QString name() const = 0;
    // Port 0 lets the system choose.
    virtual bool listen(quint16 port) = 0;
    virtual QUrl baseUrl() const = 0;
    virtual QList<QPair<QByteArray, QByteArray>> environment() const = 0;
};

} // namespace tessaly::test
