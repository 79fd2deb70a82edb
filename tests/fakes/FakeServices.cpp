#include "fakes/FakeServices.h"

namespace tessaly::test {

void FakeServices::add(std::unique_ptr<FakeHttpServer> server, quint16 port)
{
    m_entries.push_back({std::move(server), port});
}

bool FakeServices::listen(QTextStream& errors)
{
    for (const Entry& entry : m_entries) {
        if (!entry.server->listen(entry.port)) {
            errors << "tessaly-fakes: " << entry.server->name() << " cannot listen on 127.0.0.1:" << entry.port << '\n';
            return false;
        }
    }
    return true;
}

FakeHttpServer* FakeServices::find(const QString& name) const
{
    for (const Entry& entry : m_entries) {
        if (entry.server->name() == name)
            return entry.server.get();
    }
    return nullptr;
}

QList<QPair<QByteArray, QByteArray>> FakeServices::environment() const
{
    QList<QPair<QByteArray, QByteArray>> all;
    for (const Entry& entry : m_entries)
        all += entry.server->environment();
    return all;
}

void FakeServices::printEnvironment(QTextStream& out) const
{
    for (const auto& [name, value] : environment())
        out << "export " << name << "='" << value << "'\n";
    out.flush();
}

} // namespace tessaly::test
