/*
 * Settles which address and key a check uses, then turns the feed's reply into an Outcome. feedUrl
 * and keyText supply the address and key, judge weighs the reply with that key, and archiveUrl
 * vets the download address of a release. Nothing is kept between calls; the environment, folder
 * and build come in as arguments.
 */
#include "update/UpdateFeed.h"

#include "update/UpdateNetworkText.h"

using namespace Qt::StringLiterals;

namespace tessaly::UpdateFeed {

namespace {
// The maker's feed host; every application of the family has its own
// "latest.json" there.
const QString feedHost = u"updates.morvik.app"_s;
} // namespace

QString builtInKey()
{
    return u"Lr4nVp8QsK2wYt6ZcM0eHj5BxA9uGd3RfN7kWq1TsE4="_s;
}

bool isDevelopmentTree(const QString& applicationFolder)
{
    // The added slash lets a folder that itself ends in "/.build" match, while one ending in
    // "/.build-old" does not.
    return (applicationFolder + u'/').contains("/.build/"_L1);
}

std::optional<QUrl> feedUrl(const QString& appID, const QProcessEnvironment& environment)
{
    const QString name = QString::fromLatin1(feedVariable);
    // A variable that is set but empty does not fall back to the default: the empty text is no
    // valid URL, so the result is empty.
    const QString text = environment.contains(name) ? environment.value(name)
                                                    : u"https://"_s + feedHost + u'/' + appID + u"/latest.json"_s;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString keyText(const QProcessEnvironment& environment, const QString& applicationFolder)
{
    const QString name = QString::fromLatin1(testKeyVariable);
    if (isDevelopmentTree(applicationFolder) && environment.contains(name))
        return environment.value(name);
    return builtInKey();
}

QString signatureMessage()
{
    return u"新しい版の知らせの署名が正しくないため、使いません"_s;
}

Outcome failed(const QString& detail)
{
    return {Outcome::Kind::Failed, u"新しい版を確かめられませんでした（"_s + detail + u"）"_s, {}};
}

Outcome judge(const Reply& reply, const QString& appID, const QString& keyText, std::optional<qint64> currentBuild)
{
    const std::optional<MorvikRelease> record = reply.body ? MorvikRelease::decode(*reply.body) : std::nullopt;
    // Tested before the error, so a missing record means nothing newer even when the reply also
    // carries an error text.
    if (reply.status == 404)
        return {Outcome::Kind::UpToDate, {}, {}};
    if (reply.error || reply.status != 200 || !record) {
        const QString detail = reply.error           ? *reply.error
                             : reply.status != 200 ? UpdateNetworkText::status(reply.status, reply.url)
                                                   : UpdateNetworkText::notARecord(reply.url);
        return failed(detail);
    }
    // Comes before the builds are compared, so a record that fails here is reported as failed even
    // if its build is old.
    if (record->app != appID || !record->isValid(keyText))
        return {Outcome::Kind::Failed, signatureMessage(), {}};
    // With build 12 running, a record of build 12 offers nothing and one of build 13 is available.
    if (!currentBuild || *currentBuild >= record->build)
        return {Outcome::Kind::UpToDate, {}, {}};
    return {Outcome::Kind::Available, {}, *record};
}

std::optional<QUrl> archiveUrl(const MorvikRelease& release, const QProcessEnvironment& environment)
{
    const QUrl url(release.url, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    if (url.scheme() != "https"_L1 && !environment.contains(QString::fromLatin1(feedVariable)))
        return std::nullopt;
    return url;
}

} // namespace tessaly::UpdateFeed
