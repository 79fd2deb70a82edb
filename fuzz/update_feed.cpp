// Feeds arbitrary answers of the update feed to the release record's
// decoding and the judgement of a reply. The input is the HTTP status on its
// first line (0: no answer; empty: 200), the transport's error text on the
// second (empty: none), and the body after them.
//
// Nothing may crash. A decoded record comes back the same once written, and
// the judgement keeps its promises with the built-in key and with a key of
// its own that signs whatever decoded: 404 is "up to date", only a 200 with
// a record can offer a release, an offered release is the record, for this
// application and newer than the running build, and a running build that
// cannot be read never sees a release as newer.
#include "../tests/support/TestSigningKey.h"
#include "FuzzText.h"
#include "update/MorvikRelease.h"
#include "update/UpdateFeed.h"

#include <QJsonDocument>
#include <QProcessEnvironment>

#include <cstddef>
#include <cstdint>
#include <limits>

using namespace tessaly;
using namespace Qt::StringLiterals;
using Kind = UpdateFeed::Outcome::Kind;
using tessaly::fuzz::check;

namespace {

const QString appID = u"app.tessaly.Tessaly"_s;

void judgeAll(const UpdateFeed::Reply& reply, const QString& key, const std::optional<MorvikRelease>& record)
{
    for (const std::optional<qint64> current : {std::optional<qint64>(), std::optional<qint64>(1),
                                                std::optional<qint64>(std::numeric_limits<qint64>::max())}) {
        const UpdateFeed::Outcome outcome = UpdateFeed::judge(reply, appID, key, current);
        if (reply.status == 404)
            check(outcome.kind == Kind::UpToDate);
        if (outcome.kind == Kind::Failed)
            check(!outcome.message.isEmpty());
        if (outcome.kind != Kind::Available)
            continue;
        check(reply.status == 200 && !reply.error && record);
        check(outcome.release == *record && outcome.release.app == appID);
        check(current && outcome.release.build > *current);
        check(outcome.release.isValid(key));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const test::TestSigningKey signer;
    const QList<QByteArray> parts = tessaly::fuzz::partsOf(data, size, 3);

    UpdateFeed::Reply reply;
    bool statusOk = false;
    reply.status = parts[0].trimmed().toInt(&statusOk);
    if (!statusOk)
        reply.status = 200;
    if (!parts[1].isEmpty())
        reply.error = QString::fromUtf8(parts[1]);
    if (reply.status != 0 || !parts[2].isEmpty())
        reply.body = parts[2];

    std::optional<MorvikRelease> record = reply.body ? MorvikRelease::decode(*reply.body) : std::nullopt;
    if (record) {
        const QByteArray written = QJsonDocument(record->encode()).toJson(QJsonDocument::Compact);
        check(MorvikRelease::decode(written) == record);
        (void)decodeBase64Strictly(record->signature);
        if (const std::optional<QUrl> url = UpdateFeed::archiveUrl(*record, QProcessEnvironment()))
            check(url->scheme() == u"https"_s && !url->host().isEmpty());
    }
    judgeAll(reply, UpdateFeed::builtInKey(), record);

    // The same record signed with a key of our own, so that every judgement
    // after the signature check is reached too.
    if (record) {
        record->signature = signer.sign(record->signedText().toUtf8());
        UpdateFeed::Reply signedReply = reply;
        signedReply.body = QJsonDocument(record->encode()).toJson(QJsonDocument::Compact);
        judgeAll(signedReply, signer.publicKeyBase64(), record);
    }
    return 0;
}
