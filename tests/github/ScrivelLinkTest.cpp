/*
 * Checks how an issue is handed to the program behind the scrivel scheme: the request text, the
 * URL, the search for a local clone and the launch itself. Clones are small folders with a written
 * .git/config under the test's home, and what a lookup learned is read back from the
 * scrivelRepoPaths setting. Most launches go to a lambda that stands in for the launcher; the last
 * test lets a real desktop entry start a shell script, which writes its URL to a file. Folders and
 * setting are cleared before each test, so the tests don't depend on their order.
 */
#include "github/ScrivelLink.h"
#include "platform/Pasteboard.h"
#include "platform/SchemeHandler.h"
#include "platform/UserDefaults.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QUrlQuery>
#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

QString developer()
{
    // init() deletes this folder with all it holds, so the home directory has to be a throwaway
    // one before the first test runs.
    return QDir::homePath() + u"/Developer"_s;
}

// A folder under ~/Developer with a .git/config holding `config`.
QString makeClone(const QString& name, const QByteArray& config)
{
    const QString folder = developer() + u'/' + name;
    QDir().mkpath(folder + u"/.git"_s);
    QFile file(folder + u"/.git/config"_s);
    // QVERIFY leaves a function with a plain return, which doesn't fit one that returns a QString,
    // so a failure here ends the whole run.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(file.fileName()));
    // The destructor flushes and closes the file on return, so the config is complete before a
    // scan can read it.
    file.write(config);
    return folder;
}

// The url goes in byte for byte, so blanks at its end reach the file. The text ends with a
// newline, so a test can append another section or a comment line.
QByteArray remote(const QByteArray& url)
{
    return "[core]\n\trepositoryformatversion = 0\n[remote \"origin\"]\n\turl = " + url
        + "\n\tfetch = +refs/heads/*:refs/remotes/origin/*\n[branch \"main\"]\n\tremote = origin\n";
}

QJsonObject remembered()
{
    // A missing setting and a stored empty object both read as empty here, which is what the
    // "nothing remembered" checks rely on.
    return UserDefaults::standard().object(u"scrivelRepoPaths"_s).value_or(QJsonObject());
}

// Only the repository varies. The web address keeps Acme/Widgets even when a test passes
// acme/widgets, so expected texts must not derive it from `repo`.
GitHubIssue linkIssue(const QString& repo = u"Acme/Widgets"_s)
{
    GitHubIssue i;
    i.id = u"I_kw1"_s;
    i.repo = repo;
    i.number = 42;
    i.title = u"ログイン画面を直す"_s;
    i.url = u"https://github.com/Acme/Widgets/issues/42"_s;
    return i;
}

// Installs a desktop entry that claims the scrivel scheme and records the
// URL it is started with in `record` (in place of Scrivel itself).
void installRecordingHandler(const QString& record)
{
    // With XDG_DATA_HOME unset this would be /applications at the root of the file system, so the
    // variable must be set before initTestCase() runs.
    const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + u"/applications"_s;
    QDir().mkpath(apps);
    const QString script = QDir::homePath() + u"/scrivel-recorder"_s;
    QFile recorder(script);
    if (!recorder.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the recorder");
    // The script writes to a .part file and renames it, so once the record exists it holds the
    // whole URL. printf '%s' adds no newline, so the bytes read back are exactly the argument.
    recorder.write("#!/bin/sh\nprintf '%s' \"$1\" > \"" + QFile::encodeName(record) + ".part\" && mv \""
                   + QFile::encodeName(record) + ".part\" \"" + QFile::encodeName(record) + "\"\n");
    // Closing flushes the script, and Linux refuses to execute a file that is still open for
    // writing.
    recorder.close();
    recorder.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QFile entry(apps + u"/scrivel-recorder.desktop"_s);
    if (!entry.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the desktop entry");
    // The launcher puts the URL in place of %u as one argument, which the script sees as $1. The
    // script's path stands unquoted in Exec, so it must hold no spaces.
    entry.write("[Desktop Entry]\nType=Application\nName=SCRIVEL\nIcon=scrivel-recorder-icon\nExec="
                + QFile::encodeName(script) + " %u\nMimeType=x-scheme-handler/scrivel;\nNoDisplay=true\n");
    entry.close();

    // Unlike the applications folder, the config folder isn't created here; it has to exist
    // already or the open fails.
    QFile mimeapps(qEnvironmentVariable("XDG_CONFIG_HOME") + u"/mimeapps.list"_s);
    if (!mimeapps.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write mimeapps.list");
    // Makes the entry the default for the scheme. It is named by its file name in the applications
    // folder, and the same name is the id that SchemeHandler::find() is expected to return.
    mimeapps.write("[Default Applications]\nx-scheme-handler/scrivel=scrivel-recorder.desktop\n");
}

// The path is written into the script at installation and read by openStartsTheDesktopHandler(),
// so both must get it from here.
QString recordPath()
{
    return QDir::homePath() + u"/scrivel-launched.txt"_s;
}

} // namespace

class ScrivelLinkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installRecordingHandler(recordPath()); }
    void init()
    {
        // The result is ignored because the folder may not be there yet. Leftovers would give
        // later scans extra clones, and mkfifo() fails on a path that exists.
        QDir(developer()).removeRecursively();
        UserDefaults::standard().remove(u"scrivelRepoPaths"_s);
    }
    // The launchers capture locals of their test by reference, so none may stay installed after
    // it. Qt Test calls cleanup() after a failed check too.
    void cleanup() { ScrivelLink::setLauncherForTesting({}); }

    void workRequestText();
    void url_data();
    void url();
    void scan_data();
    void scan();
    void rememberedFolderIsUsedWithoutScanning();
    void staleEntryStaysWhenNothingIsFound();
    void movedFolderIsReplaced();
    void onlyTheAskedEntryIsStored();
    void oddFilesDoNotStallTheScan();
    void openCopiesThenLaunches();
    void openWithoutCloneHasNoProject();
    void desktopHandlerIsFoundWithItsIcon();
    void openStartsTheDesktopHandler();
};

void ScrivelLinkTest::workRequestText()
{
    QCOMPARE(ScrivelLink::workRequest(linkIssue()),
             u"GitHub のイシュー Acme/Widgets#42「ログイン画面を直す」に取りかかってください。\nhttps://github.com/Acme/Widgets/issues/42"_s);
}

void ScrivelLinkTest::url_data()
{
    QTest::addColumn<QString>("repo");
    QTest::addColumn<QString>("folder"); // empty: none known
    QTest::addColumn<QByteArray>("expected");

    // The slash inside a value is written as %2F. With no folder the project item is left out
    // altogether, not sent empty.
    QTest::newRow("case kept, no project") << u"Acme/Widgets"_s << QString()
                                           << QByteArray("scrivel://chat?repo=Acme%2FWidgets&issue=42");
    QTest::newRow("project") << u"acme/widgets"_s << u"/home/u/Developer/widgets"_s
                             << QByteArray("scrivel://chat?repo=acme%2Fwidgets&issue=42&project=%2Fhome%2Fu%2FDeveloper%2Fwidgets");
    QTest::newRow("space and ampersand") << u"acme/widgets"_s << u"/home/u/Developer/A & B"_s
                                         << QByteArray("scrivel://chat?repo=acme%2Fwidgets&issue=42&project=%2Fhome%2Fu%2FDeveloper%2FA%20%26%20B");
    // Left raw, # would start the fragment, and + is read as a space by form decoders. Non-ASCII
    // goes as UTF-8 bytes: 開 becomes %E9%96%8B.
    QTest::newRow("plus, equals, hash, non-ASCII")
        << u"acme/widgets"_s << u"/h/開発/a+b=c#d"_s
        << QByteArray("scrivel://chat?repo=acme%2Fwidgets&issue=42&project=%2Fh%2F%E9%96%8B%E7%99%BA%2Fa%2Bb%3Dc%23d");
}

void ScrivelLinkTest::url()
{
    QFETCH(QString, repo);
    QFETCH(QString, folder);
    QFETCH(QByteArray, expected);
    const QUrl u = ScrivelLink::url(linkIssue(repo), folder.isEmpty() ? std::nullopt : std::optional<QString>(folder));
    QVERIFY(u.isValid());
    // Compares the bytes that are handed over; the decoded checks below would also accept another
    // encoding of the same values.
    QCOMPARE(u.toEncoded(), expected);
    QCOMPARE(u.scheme(), u"scrivel"_s);
    QCOMPARE(u.host(), u"chat"_s);
    QCOMPARE(u.path(), QString());
    const QUrlQuery query(u);
    QCOMPARE(query.queryItemValue(u"repo"_s, QUrl::FullyDecoded), repo);
    // queryItemValue() gives an empty string for a missing item, so this holds for the row without
    // a folder as well.
    QCOMPARE(query.queryItemValue(u"project"_s, QUrl::FullyDecoded), folder);
}

void ScrivelLinkTest::scan_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("found");

    QTest::newRow("colon and .git") << QByteArray("git@github.com:Acme/Widgets.git") << u"acme/widgets"_s << true;
    QTest::newRow("slash, no .git") << QByteArray("https://github.com/acme/widgets") << u"Acme/Widgets"_s << true;
    QTest::newRow("slash and .git") << QByteArray("https://github.com/acme/widgets.git") << u"acme/widgets"_s << true;
    // The blanks have to go before the .git suffix is looked for, or the name would end in
    // "widgets.git   ".
    QTest::newRow("trailing blanks") << QByteArray("ssh://git@github.com/acme/widgets.git   ") << u"acme/widgets"_s << true;
    QTest::newRow("dots in the name") << QByteArray("git@github.com:acme/my.widgets.git") << u"acme/my.widgets"_s << true;
    QTest::newRow("another host") << QByteArray("git@gitlab.com:acme/widgets.git") << u"acme/widgets"_s << false;
    // A dot left unescaped in a pattern would match any character, and so accept githubxcom.
    QTest::newRow("host with other dot") << QByteArray("git@githubxcom:acme/widgets.git") << u"acme/widgets"_s << false;
    // The repository must be the end of the path; acme/widgets at its start isn't enough.
    QTest::newRow("deeper path") << QByteArray("https://github.com/acme/widgets/extra") << u"acme/widgets"_s << false;
}

void ScrivelLinkTest::scan()
{
    QFETCH(QByteArray, url);
    QFETCH(QString, asked);
    QFETCH(bool, found);
    // The folder is called widgets in all rows, also when acme/my.widgets is asked for, so a match
    // can only come from the config.
    const QString folder = makeClone(u"widgets"_s, remote(url));
    const std::optional<QString> got = ScrivelLink::folder(asked);
    QCOMPARE(got.has_value(), found);
    if (found) {
        QCOMPARE(*got, folder);
        // The key is the lower-cased repository: a lookup of Acme/Widgets is stored as
        // acme/widgets, and later lookups in any case share that entry.
        QCOMPARE(remembered().value(asked.toLower()).toString(), folder);
    } else {
        QVERIFY(remembered().isEmpty());
    }
}

void ScrivelLinkTest::rememberedFolderIsUsedWithoutScanning()
{
    // Remembered, existing, not a clone at all: taken as it is.
    const QString elsewhere = QDir::homePath() + u"/work/widgets"_s;
    QDir().mkpath(elsewhere);
    // A decoy: a scan would return this clone, so getting `elsewhere` back shows that the
    // remembered folder came first.
    makeClone(u"widgets"_s, remote("git@github.com:acme/widgets.git"));
    UserDefaults::standard().setValue(u"scrivelRepoPaths"_s, QJsonObject{{u"acme/widgets"_s, elsewhere}});
    QCOMPARE(ScrivelLink::folder(u"ACME/widgets"_s), std::optional<QString>(elsewhere));
}

void ScrivelLinkTest::staleEntryStaysWhenNothingIsFound()
{
    // The remembered folder doesn't exist, and init() has removed ~/Developer, so neither the
    // setting nor a scan can supply one.
    const QJsonObject stale{{u"acme/widgets"_s, QDir::homePath() + u"/gone"_s}};
    UserDefaults::standard().setValue(u"scrivelRepoPaths"_s, stale);
    QCOMPARE(ScrivelLink::folder(u"acme/widgets"_s), std::nullopt);
    QCOMPARE(remembered(), stale);

    QList<QUrl> launched;
    ScrivelLink::setLauncherForTesting([&](const QUrl& u) { launched << u; });
    // open() does its own lookup. Finding no folder doesn't stop the launch, it only drops the
    // project item, and the stale entry again stays as it was.
    ScrivelLink::open(linkIssue(u"acme/widgets"_s));
    QCOMPARE(launched.size(), 1);
    QVERIFY(!QUrlQuery(launched.first()).hasQueryItem(u"project"_s));
    QCOMPARE(remembered(), stale);
}

void ScrivelLinkTest::movedFolderIsReplaced()
{
    const QString old = makeClone(u"widgets"_s, remote("git@github.com:acme/widgets.git"));
    QCOMPARE(ScrivelLink::folder(u"acme/widgets"_s), std::optional<QString>(old));
    // The .git folder moves along, so the config still matches under the new name while the path
    // stored by the first lookup is gone. The second lookup has to scan again and overwrite the
    // entry.
    QVERIFY(QDir().rename(old, developer() + u"/widgets-2"_s));
    QCOMPARE(ScrivelLink::folder(u"acme/widgets"_s), std::optional<QString>(developer() + u"/widgets-2"_s));
    QCOMPARE(remembered().value(u"acme/widgets"_s).toString(), developer() + u"/widgets-2"_s);
}

void ScrivelLinkTest::onlyTheAskedEntryIsStored()
{
    // Two clones of one repository (the first by name wins) and another
    // repository in the same config; only the asked one is remembered, next
    // to what was there.
    const QString first = makeClone(u"a-widgets"_s, remote("git@github.com:acme/widgets.git")
                                                       + "[remote \"fork\"]\n\turl = https://github.com/me/tools\n");
    makeClone(u"b-widgets"_s, remote("https://github.com/acme/widgets"));
    UserDefaults::standard().setValue(u"scrivelRepoPaths"_s, QJsonObject{{u"other/repo"_s, u"/somewhere"_s}});
    QCOMPARE(ScrivelLink::folder(u"acme/widgets"_s), std::optional<QString>(first));
    // QJsonObject compares by content, not by insertion order. The outer parentheses keep the
    // commas inside the braces from splitting the macro's arguments.
    QCOMPARE(remembered(), (QJsonObject{{u"other/repo"_s, u"/somewhere"_s}, {u"acme/widgets"_s, first}}));
}

void ScrivelLinkTest::oddFilesDoNotStallTheScan()
{
    // A pipe as .git/config (nobody ever writes to it), a pipe as a folder
    // entry, a config over the size bound, one that is not UTF-8: all
    // skipped quickly; the good clone after them is found.
    QDir().mkpath(developer() + u"/a-pipe/.git"_s);
    // A plain open of a pipe for reading blocks until someone opens it for writing, so the scan
    // must not open this one like a regular file.
    QCOMPARE(::mkfifo(QFile::encodeName(developer() + u"/a-pipe/.git/config"_s).constData(), 0600), 0);
    QCOMPARE(::mkfifo(QFile::encodeName(developer() + u"/b-fifo"_s).constData(), 0600), 0);
    // The padding alone is MaxConfigBytes long, so the remote's text in front takes the file over
    // the bound. The remote itself is well formed, so only the size can keep acme/huge from being
    // found.
    makeClone(u"c-huge"_s, remote("git@github.com:acme/huge.git") + QByteArray(ScrivelLink::MaxConfigBytes, '#'));
    // In UTF-8 the byte E9 opens a three-byte sequence, but a newline follows it, so the file
    // doesn't decode.
    makeClone(u"d-latin1"_s, remote("git@github.com:acme/latin.git") + "# caf\xe9\n");
    const QString good = makeClone(u"e-good"_s, remote("git@github.com:acme/widgets.git"));

    QElapsedTimer timer;
    timer.start();
    QCOMPARE(ScrivelLink::folder(u"acme/widgets"_s), std::optional<QString>(good));
    // Catches a scan that waits a while and then goes on. One that blocks for good doesn't reach
    // this line; Qt Test's own time limit ends it.
    QVERIFY2(timer.elapsed() < 5000, "the scan waited on something");
    QCOMPARE(ScrivelLink::folder(u"acme/huge"_s), std::nullopt);
    QCOMPARE(ScrivelLink::folder(u"acme/latin"_s), std::nullopt);
}

void ScrivelLinkTest::openCopiesThenLaunches()
{
    const QString folder = makeClone(u"My Widgets & Co"_s, remote("git@github.com:acme/widgets.git"));
    QList<QUrl> launched;
    QString clipboardAtLaunch;
    ScrivelLink::setLauncherForTesting([&](const QUrl& u) {
        launched << u;
        // Read at the moment of launch: had open() copied the text only afterwards, this would
        // hold what the clipboard had before.
        clipboardAtLaunch = Pasteboard::text();
    });
    ScrivelLink::open(linkIssue(u"Acme/Widgets"_s));
    QCOMPARE(launched.size(), 1);
    QCOMPARE(launched.first().toEncoded(),
             "scrivel://chat?repo=Acme%2FWidgets&issue=42&project="
                 + (developer() + u"/My Widgets & Co"_s).toUtf8().toPercentEncoding());
    // A spelled-out piece of the URL, so the check doesn't rest on toPercentEncoding() alone.
    QVERIFY(launched.first().toEncoded().contains("My%20Widgets%20%26%20Co"));
    QCOMPARE(QUrlQuery(launched.first()).queryItemValue(u"project"_s, QUrl::FullyDecoded), folder);
    QCOMPARE(clipboardAtLaunch,
             u"GitHub のイシュー Acme/Widgets#42「ログイン画面を直す」に取りかかってください。\nhttps://github.com/Acme/Widgets/issues/42"_s);
}

void ScrivelLinkTest::openWithoutCloneHasNoProject()
{
    QList<QUrl> launched;
    ScrivelLink::setLauncherForTesting([&](const QUrl& u) { launched << u; });
    ScrivelLink::open(linkIssue());
    QCOMPARE(launched.size(), 1);
    QCOMPARE(launched.first().toEncoded(), QByteArray("scrivel://chat?repo=Acme%2FWidgets&issue=42"));
    QVERIFY(Pasteboard::text().endsWith(u"\nhttps://github.com/Acme/Widgets/issues/42"_s));
    // One newline in all: the request on the first line, the address on the second.
    QCOMPARE(Pasteboard::text().count(u'\n'), 1);
}

void ScrivelLinkTest::desktopHandlerIsFoundWithItsIcon()
{
    const std::optional<SchemeHandler::App> app = SchemeHandler::find(u"scrivel"_s);
    QVERIFY(app);
    QCOMPARE(app->id, u"scrivel-recorder.desktop"_s);
    QCOMPARE(app->iconName, u"scrivel-recorder-icon"_s);
    QVERIFY(!SchemeHandler::find(u"no-such-scheme-here"_s));
}

void ScrivelLinkTest::openStartsTheDesktopHandler()
{
    // A record left from before would end the wait below at once and be read as this launch's URL.
    QFile::remove(recordPath());
    const QString folder = makeClone(u"A & B"_s, remote("git@github.com:acme/widgets.git"));
    ScrivelLink::open(linkIssue(u"acme/widgets"_s));
    // The script runs in its own process, so the file is polled for up to ten seconds while events
    // go on being handled.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recordPath()), 10000);
    QFile record(recordPath());
    QVERIFY(record.open(QIODevice::ReadOnly));
    // Strict parsing makes a badly encoded URL invalid, with an empty scheme, so the next check
    // fails instead of the parser repairing it.
    const QUrl launched = QUrl::fromEncoded(record.readAll(), QUrl::StrictMode);
    QCOMPARE(launched.scheme(), u"scrivel"_s);
    QCOMPARE(launched.host(), u"chat"_s);
    const QUrlQuery query(launched);
    QCOMPARE(query.queryItemValue(u"repo"_s, QUrl::FullyDecoded), u"acme/widgets"_s);
    QCOMPARE(query.queryItemValue(u"issue"_s, QUrl::FullyDecoded), u"42"_s);
    // The space and the ampersand of "A & B" have come through the Exec line and the shell as part
    // of one argument.
    QCOMPARE(query.queryItemValue(u"project"_s, QUrl::FullyDecoded), folder);
}

TESSALY_TEST_MAIN(ScrivelLinkTest)
#include "ScrivelLinkTest.moc"
