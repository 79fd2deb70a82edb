/*
 * Turns an issue into a clipboard text and a custom-scheme link, and finds the local clone that
 * the link can name. open() drives it: folder() answers from the settings or by a scan of
 * ~/Developer, the text is put on the clipboard, and the link is launched if UrlOpener allows it.
 * Repository keys are lower-cased both where the scan makes them and where folder() looks them up;
 * the two must stay alike or no clone is found.
 */
#include "github/ScrivelLink.h"

#include "core/Utf8.h"
#include "platform/Pasteboard.h"
#include "platform/SchemeHandler.h"
#include "platform/UrlOpener.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// Holds the one launcher shared by the whole process. While it is empty, launch() uses the
// desktop's handler.
std::function<void(const QUrl&)>& testLauncher()
{
    static std::function<void(const QUrl&)> launcher;
    return launcher;
}

// The text of `path` when it is a regular file of at most `limit` bytes in
// UTF-8. Opened without blocking and checked on the open descriptor, so a
// pipe, a device or a file swapped in meanwhile is never waited on.
std::optional<QString> readSmallTextFile(const QString& path, qint64 limit)
{
    // O_NOCTTY keeps a terminal device opened here from becoming the controlling terminal, and
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= limit;
    if (ok) {
        // The one byte beyond the limit shows growth: with a limit of 262144, a file that grew
        // fills 262145 bytes, which ends the loop and fails the check after it.
        bytes.resize(limit + 1);
        qint64 filled = 0;
        while (filled <= limit) {
            const ssize_t n = ::read(fd, bytes.data() + filled, size_t(limit + 1 - filled));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // Zero is the end of the file, a success; a negative count other than an
                // interrupted read is a failure.
                ok = n == 0;
                break;
            }
            filled += n;
        }
        ok = ok && filled <= limit; // grown past the bound since fstat
        bytes.truncate(filled);
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return strictUtf8(bytes);
}

// The GitHub remotes of a .git/config: "github.com:owner/name.git",
// "github.com/owner/name", each at a line's end.
const QRegularExpression& remotePattern()
{
    // The name is matched lazily so that ".git" stays out of the capture:
    // "github.com:Owner/Name.git" gives "Owner/Name". A path with a third piece does not match.
    static const QRegularExpression pattern(u"github\\.com[:/]([^/\\s]+/[^/\\s]+?)(?:\\.git)?\\s*$"_s,
                                            QRegularExpression::MultilineOption);
    return pattern;
}

// Lower-cased owner/name → the folder under ~/Developer that holds a clone;
// the first folder (by name) wins for a repository cloned twice.
QHash<QString, QString> scan()
{
    QHash<QString, QString> found;
    const QDir root(QDir::homePath() + u"/Developer"_s);
    // Plain files are listed too; opening ".git/config" beneath one fails and the entry is
    // skipped.
    const QStringList names = root.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                                             QDir::Name);
    for (const QString& name : names) {
        const QString folder = root.absoluteFilePath(name);
        const std::optional<QString> config = readSmallTextFile(folder + u"/.git/config"_s, ScrivelLink::MaxConfigBytes);
        if (!config)
            continue;
        // A clone with several GitHub remotes, such as a fork and its upstream, is found under
        // each of them.
        for (const QString& key : ScrivelLink::remotes(*config)) {
            if (!found.contains(key))
                found.insert(key, folder);
        }
    }
    return found;
}

// The remembered folders; empty unless every value is a text.
QJsonObject rememberedFolders()
{
    const QJsonObject stored = UserDefaults::standard().object(QString::fromLatin1(ScrivelLink::SettingsKey)).value_or(QJsonObject());
    for (auto it = stored.begin(); it != stored.end(); ++it)
        if (!it.value().isString())
            return {};
    return stored;
}

void launch(const QUrl& url)
{
    if (testLauncher()) {
        testLauncher()(url);
        return;
    }
    if (!SchemeHandler::launch(url))
        qWarning("tessaly: no application opens \"%s\" links", ScrivelLink::Scheme);
}

} // namespace

std::optional<QString> ScrivelLink::folder(const QString& repo)
{
    QJsonObject remembered = rememberedFolders();
    const QString key = repo.toLower();
    const QString known = remembered.value(key).toString();
    if (!known.isEmpty() && QFileInfo::exists(known))
        return known;
    // A repository without a clone is not remembered, so each call for it scans again.
    const QString scanned = scan().value(key);
    if (scanned.isEmpty())
        return std::nullopt;
    // The new entry goes into the object read above because setValue() stores the whole map; the
    // other folders would be lost otherwise.
    remembered.insert(key, scanned);
    UserDefaults::standard().setValue(QString::fromLatin1(SettingsKey), remembered);
    return scanned;
}

QString ScrivelLink::workRequest(const GitHubIssue& issue)
{
    return u"GitHub のイシュー "_s + issue.repo + u'#' + QString::number(issue.number) + u"「"_s + issue.title
        + u"」に取りかかってください。\n"_s + issue.url;
}

QStringList ScrivelLink::remotes(const QString& config)
{
    QStringList keys;
    auto matches = remotePattern().globalMatch(config);
    // A repository named twice, as by url and pushurl, comes out twice; scan() passes over the
    // repeat.
    while (matches.hasNext())
        keys.append(matches.next().captured(1).toLower());
    return keys;
}

QUrl ScrivelLink::url(const GitHubIssue& issue, const std::optional<QString>& folder)
{
    // The slash is encoded as well, giving "repo=owner%2Fname&issue=12", and an "&" or "#" in a
    // folder's name cannot end its value early.
    QByteArray encoded = QByteArray(Scheme) + "://chat?repo=" + issue.repo.toUtf8().toPercentEncoding()
        + "&issue=" + QByteArray::number(issue.number);
    if (folder)
        encoded += "&project=" + folder->toUtf8().toPercentEncoding();
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

void ScrivelLink::open(const GitHubIssue& issue)
{
    const std::optional<QString> clone = folder(issue.repo);
    // The clipboard is filled before the launch, so the request is ready to paste when the other
    // application comes up, and it is there even if the link is not opened.
    Pasteboard::setText(workRequest(issue));
    const QUrl link = url(issue, clone);
    if (UrlOpener::isAllowed(link))
        launch(link);
}

void ScrivelLink::setLauncherForTesting(std::function<void(const QUrl&)> launcher)
{
    testLauncher() = std::move(launcher);
}

} // namespace tessaly
