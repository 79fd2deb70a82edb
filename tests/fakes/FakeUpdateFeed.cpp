/*
 * Serves release records and archive bytes from two in-memory hashes that publish(), withdraw()
 * and putFile() change. handle() looks the path up anew for each GET, so a change shows in the
 * next answer, and a path that matches neither hash ends as a 404.
 */
#include "fakes/FakeUpdateFeed.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace tessaly::test {

FakeUpdateFeed::FakeUpdateFeed(QObject* parent)
    : FakeHttpServer(parent)
{
}

QList<QPair<QByteArray, QByteArray>> FakeUpdateFeed::environment() const
{
    QList<QPair<QByteArray, QByteArray>> variables{{"MORVIK_UPDATE_FEED", url(u"/tessaly/latest.json"_s).toEncoded()}};
    // Without a key the variable is left out altogether, not set to an empty value.
    if (!m_testKey.isEmpty())
        variables.append({"MORVIK_UPDATE_TEST_KEY", m_testKey.toLatin1()});
    return variables;
}

void FakeUpdateFeed::publish(const QString& app, const QJsonObject& record)
{
    m_records.insert(app, record);
}

void FakeUpdateFeed::withdraw(const QString& app)
{
    m_records.remove(app);
}

void FakeUpdateFeed::putFile(const QString& name, const QByteArray& bytes)
{
    m_files.insert(name, bytes);
}

FakeResponse FakeUpdateFeed::handle(const FakeRequest& request)
{
    if (request.method != "GET")
        return errorFor(405, request);
    const QStringList& s = request.segments;
    // Records are tried before files: "/files/latest.json" answers a record if an application
    // named "files" is published, and otherwise the file "latest.json", if there is one.
    if (s.size() == 2 && s[1] == "latest.json"_L1 && m_records.contains(s[0])) {
        FakeResponse response;
        response.body = QJsonDocument(m_records.value(s[0])).toJson(QJsonDocument::Compact);
        // Tells HTTP caches to ask again before reusing a record, since publish() can replace it.
        response.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-cache")));
        return response;
    }
    if (s.size() == 2 && s[0] == "files"_L1 && m_files.contains(s[1])) {
        FakeResponse response;
        response.body = m_files.value(s[1]);
        response.contentType = "application/zip";
        return response;
    }
    return errorFor(404, request);
}

FakeResponse FakeUpdateFeed::errorFor(int status, const FakeRequest&)
{
    FakeResponse response;
    response.status = status;
    response.contentType = "text/plain; charset=UTF-8";
    response.body = reasonPhrase(status) + '\n';
    return response;
}

} // namespace tessaly::test
