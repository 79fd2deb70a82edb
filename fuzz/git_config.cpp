// Feeds arbitrary bytes to the reader of a clone's .git/config, as the scan
// for local clones reads it: text only when it is UTF-8, then the GitHub
// repositories its remotes name. Nothing may crash, and each repository is
// one lower-case owner/name without white space whose hand-off address carries
// it whole.
#include "FuzzText.h"
#include "core/Utf8.h"
#include "github/ScrivelLink.h"

#include <QUrlQuery>

#include <cstddef>
#include <cstdint>

using namespace tessaly;
using tessaly::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QString> config = strictUtf8(bytes);
    if (!config)
        return 0;
    for (const QString& repo : ScrivelLink::remotes(*config)) {
        check(repo == repo.toLower());
        check(repo.count(u'/') == 1 && !repo.startsWith(u'/') && !repo.endsWith(u'/'));
        for (const QChar c : repo)
            check(!QStringLiteral(" \t\n\v\f\r").contains(c));
        GitHubIssue issue;
        issue.repo = repo;
        issue.number = 7;
        const QUrl link = ScrivelLink::url(issue, QStringLiteral("/home/fuzz/Developer/clone"));
        check(link.isValid());
        check(QUrlQuery(link).queryItemValue(QStringLiteral("repo"), QUrl::FullyDecoded) == repo);
    }
    return 0;
}
