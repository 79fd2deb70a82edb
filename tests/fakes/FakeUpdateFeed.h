#pragma once

#include "fakes/FakeHttpServer.h"

#include <QHash>

#include <optional>

namespace tessaly::test {

// The update feed host on 127.0.0.1: "GET /<app>/latest.json" answers the
// release record published for that application (404 while there is none),
// and "GET /files/<name>" the bytes of a release archive put there
// (404 when unknown). Scripts give other statuses or bodies.
//
//   FakeUpdateFeed feed;
//   feed.listen();
//   feed.exportEnvironment();               // MORVIK_UPDATE_FEED
//   feed.publish(u"tessaly"_s, record.encode());
//   feed.putFile(u"t.zip"_s, zipBytes);     // feed.url(u"/files/t.zip"_s)
class FakeUpdateFeed : public FakeHttpServer {
    Q_OBJECT
public:
    explicit FakeUpdateFeed(QObject* parent = nullptr);

    QString name() const override { return QStringLiteral("updates"); }
    // MORVIK_UPDATE_FEED: the record of "tessaly"; MORVIK_UPDATE_TEST_KEY
    // too once a signing key is named.
    QList<QPair<QByteArray, QByteArray>> environment() const override;
    // The public key (Base64) the records are signed with, for a
    // development build to trust.
    void setTestKey(const QString& publicKeyBase64) { m_testKey = publicKeyBase64; }

    void publish(const QString& app, const QJsonObject& record);
    void withdraw(const QString& app);
    void putFile(const QString& name, const QByteArray& bytes);

protected:
    FakeResponse handle(const FakeRequest& request) override;
    FakeResponse errorFor(int status, const FakeRequest& request) override;

private:
    QHash<QString, QJsonObject> m_records;
    QHash<QString, QByteArray> m_files;
    QString m_testKey;
};

} // namespace tessaly::test
