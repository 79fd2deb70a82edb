/*
 * Keeps a process's fakes in one ordered list, starts them on their ports and gathers the
 * variables that point the application at them. A FakeHttpServer is not a FakeService, so an
 * adapter owns it and forwards the calls, which lets the list hold one kind of entry. With port 0
 * the real port exists only after listen(), so ask for the environment after that.
 */
#include "fakes/FakeServices.h"

namespace tessaly::test {

namespace {
class HttpServerService final : public FakeService {
public:
    explicit HttpServerService(std::unique_ptr<FakeHttpServer> server) : m_server(std::move(server)) {}
    QString name() const override { return m_server->name(); }
    bool listen(quint16 port) override { return m_server->listen(port); }
    QUrl baseUrl() const override { return m_server->url(); }
    QList<QPair<QByteArray, QByteArray>> environment() const override { return m_server->environment(); }

private:
    std::unique_ptr<FakeHttpServer> m_server;
};
} // namespace

void FakeServices::add(std::unique_ptr<FakeService> service, quint16 port)
{
    m_entries.push_back({std::move(service), port});
}

void FakeServices::add(std::unique_ptr<FakeHttpServer> server, quint16 port)
{
    add(std::make_unique<HttpServerService>(std::move(server)), port);
}

bool FakeServices::listen(QTextStream& errors)
{
    for (const Entry& entry : m_entries) {
        if (!entry.service->listen(entry.port)) {
            errors << "tessaly-fakes: " << entry.service->name() << " cannot listen on 127.0.0.1:" << entry.port << '\n';
            // Entries after the failing one are not tried, and those before it have already been
            // started.
            return false;
        }
    }
    return true;
}

FakeService* FakeServices::find(const QString& name) const
{
    for (const Entry& entry : m_entries) {
        // The first service added under a name wins; the list keeps ownership of it.
        if (entry.service->name() == name)
            return entry.service.get();
    }
    return nullptr;
}

QList<QPair<QByteArray, QByteArray>> FakeServices::environment() const
{
    QList<QPair<QByteArray, QByteArray>> all;
    for (const Entry& entry : m_entries)
        all += entry.service->environment();
    return all;
}

void FakeServices::printEnvironment(QTextStream& out) const
{
    // Single quotes keep the shell from expanding a value, which must hold no single quote itself.
    for (const auto& [name, value] : environment())
        out << "export " << name << "='" << value << "'\n";
    out.flush();
}

} // namespace tessaly::test
