#pragma once

#include "fakes/FakeGitHub.h"
#include "fakes/FakeService.h"

#include <memory>

namespace tessaly::test {

// The fake GitHub as one service of tessaly-fakes. It serves the device
// flow, GraphQL and REST on one port, so both GitHub variables name it.
class FakeGitHubService final : public FakeService {
public:
    explicit FakeGitHubService(std::unique_ptr<FakeGitHub> github) : m_github(std::move(github)) {}

    FakeGitHub& github() { return *m_github; }

    QString name() const override { return QStringLiteral("github"); }
    bool listen(quint16 port) override { return m_github->listen(port); }
    QUrl baseUrl() const override { return m_github->url(); }
    QList<QPair<QByteArray, QByteArray>> environment() const override
    {
        const QByteArray url = m_github->url().toEncoded();
        return {{"TESSALY_GITHUB_URL", url}, {"TESSALY_GITHUB_API_URL", url}};
    }

private:
    std::unique_ptr<FakeGitHub> m_github;
};

} // namespace tessaly::test
