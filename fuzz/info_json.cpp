// Feeds arbitrary bytes to the readers of an Info.json: the running
// application's own (its identifier, name, version and build, and the
// client ids of GitHub and Zoom) and the one of a staged new version (its
// identifier and build number). Nothing may crash, and what is read keeps
// its promises: a build is a whole number the file holds exactly, the
// version text always has both parts, and a configured client id is never
// empty.
#include "FuzzText.h"
#include "core/Clock.h"
#include "github/GitHubAuth.h"
#include "meetings/ZoomAuth.h"
#include "platform/AppInfo.h"
#include "update/MorvikUpdater.h"
#include "update/swap/FolderSwap.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace tessaly;
using namespace Qt::StringLiterals;
using tessaly::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const QJsonObject values = AppInfo::decode(bytes);
    AppInfo::setForTesting(values);
    (void)AppInfo::identifier();
    (void)AppInfo::displayName();
    (void)MorvikUpdater::appName();
    (void)MorvikUpdater::currentVersion();
    if (const std::optional<qint64> build = AppInfo::build()) {
        check(values.value(u"CFBundleVersion"_s).toDouble() == static_cast<double>(*build));
        check(MorvikUpdater::currentBuild() == build);
    }
    const QString version = AppInfo::versionText();
    check(version.contains(u"（"_s) && version.endsWith(u"）"_s));
    if (const std::optional<QString> id = ZoomAuth::configuredClientID())
        check(!id->isEmpty());
    if (const std::optional<GitHubAuth> github = GitHubAuth::create())
        check(!github->clientID().isEmpty());

    if (const std::optional<FolderSwap::Identity> staged = FolderSwap::identityOfText(bytes)) {
        check(bytes.size() <= 1024 * 1024);
        const QJsonValue number = QJsonDocument::fromJson(bytes).object().value(u"CFBundleVersion"_s);
        check(staged->build == FolderSwap::buildOf(number));
        if (staged->build) {
            if (number.isDouble())
                check(number.toDouble() == static_cast<double>(*staged->build));
            else
                check(number.toString().toLongLong() == *staged->build);
        }
    }
    return 0;
}
