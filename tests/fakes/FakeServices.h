#pragma once

#include "fakes/FakeHttpServer.h"
#include "fakes/FakeService.h"

#include <QList>
#include <QTextStream>

#include <memory>
#include <vector>

namespace tessaly::test {

// The set of fakes one process runs (the tessaly-fakes program): each with
// its own port and environment variables. Adding a service is one add()
// call.
class FakeServices {
public:
    // Takes the service; `port` 0 lets the system choose.
    void add(std::unique_ptr<FakeService> service, quint16 port);
    // A FakeHttpServer (Google and the like) as a service.
    void add(std::unique_ptr<FakeHttpServer> server, quint16 port);
    // Starts every service; false (and a line on `errors`) when one cannot
    // listen.
    bool listen(QTextStream& errors);

    FakeService* find(const QString& name) const;
    QList<QPair<QByteArray, QByteArray>> environment() const;
    // "export NAME=value" lines for a POSIX shell.
    void printEnvironment(QTextStream& out) const;

private:
    struct Entry {
        std::unique_ptr<FakeService> service;
        quint16 port;
    };
    std::vector<Entry> m_entries;
};

} // namespace tessaly::test
