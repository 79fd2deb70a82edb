// The application's files: written whole or not at all, private, never
// through a symbolic link, and no leftovers of a write that was cut short.

#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// What an ordinary file of the user has (0644). It differs from ownerOnly, so a test can tell
// whether a file was made private or left as it was.
constexpr auto shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
    | QFileDevice::ReadOther;

// A file that cannot be opened reads as empty, so compare with text that is not empty or a missing
// file will look like a match.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Prepares files without AppPaths, so that the code under test is not used to set up its own test.
// It opens the path in place and would write through a link; the tests therefore fill the target
// before they make the link.
bool write(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions = shared)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    // Closing flushes the buffer, so the bytes are in the file before other code opens it.
    file.close();
    return QFile::setPermissions(path, permissions);
}

QFileDevice::Permissions permissionsOf(const QString& path)
{
    // On Unix, Qt also reports what the current user may do, as separate flags. Without the mask a
    // 0600 file would carry ReadUser and WriteUser too and never equal ownerOnly.
    return QFileInfo(path).permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                            | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

} // namespace

// Tests AppPaths directly, and UserDefaults as a user of the same file rules. Every test starts
// from the fresh folders made by init(), plants files or links there with write() and
// QFile::link(), runs one operation, and then looks at contents, permissions and what else lies in
// the folder. The planted files get known permissions, so both a wanted change and an unwanted one
// can be seen.
class AppPathsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();

    void writeReplacesTheFileWhole();
    void linkIsReplacedNotItsTarget_data();
    void linkIsReplacedNotItsTarget();
    void settingsFileThatIsALinkLeavesItsTargetAlone();
    void leftoversOfCutShortWritesAreRemoved();
    void settingsRemoveLeftoversAtStart();

private:
    // Owns the folder on disk: replacing the pointer deletes the previous test's files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    QString m_elsewhere;
};

// Runs before each test function and each data row. m_folder stands for the application's private
// folder, m_elsewhere for an ordinary one outside it.
void AppPathsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_folder = m_dir->filePath(u"Tessaly"_s);
    m_elsewhere = m_dir->filePath(u"elsewhere"_s);
    QVERIFY(AppPaths::ensurePrivateFolder(m_folder));
    QVERIFY(QDir().mkpath(m_elsewhere));
}

void AppPathsTest::writeReplacesTheFileWhole()
{
    const QString path = m_folder + u"/settings.json"_s;
    // The old text is longer on purpose: writing over it in place would leave its tail behind
    // "new".
    QVERIFY(write(path, "old and longer than the new text", shared));
    QVERIFY(AppPaths::writeAtomically(path, "new"));
    QCOMPARE(contents(path), "new"_ba);
    // The file began as 0644, so the permissions must come from the write and not from the file it
    // replaces.
    QCOMPARE(permissionsOf(path), ownerOnly);
    // Hidden files are listed too, so a temporary file left by the write would show up here.
    QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"settings.json"_s});
}

void AppPathsTest::linkIsReplacedNotItsTarget_data()
{
    QTest::addColumn<QString>("where"); // of the link's target
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("target beside it") << u"beside"_s << true;
    QTest::newRow("target in another folder") << u"elsewhere"_s << true;
    // Here the write must not create the target either, which following the link would do.
    QTest::newRow("dangling link") << u"elsewhere"_s << false;
}

// A settings.json or github-issues.json that is a link to another file must
// not overwrite that file (nor make it private).
void AppPathsTest::linkIsReplacedNotItsTarget()
{
    QFETCH(QString, where);
    QFETCH(bool, targetExists);
    const QString path = m_folder + u"/github-issues.json"_s;
    const QString target = (where == u"beside"_s ? m_folder : m_elsewhere) + u"/notes.txt"_s;
    if (targetExists)
        QVERIFY(write(target, "the user's own notes", shared));
    // The first argument is what the link points to, the second is the link itself. The target
    // need not exist.
    QVERIFY(QFile::link(target, path));

    QVERIFY(AppPaths::writeAtomically(path, R"({"issues":[]})"));
    QCOMPARE(QFileInfo::exists(target), targetExists);
    if (targetExists) {
        QCOMPARE(contents(target), "the user's own notes"_ba);
        QCOMPARE(permissionsOf(target), shared);
    }
    const QFileInfo written(path);
    // isFile() follows links and would also accept a link to a regular file, so the link has to be
    // ruled out first.
    QVERIFY(!written.isSymLink());
    QVERIFY(written.isFile());
    QCOMPARE(contents(path), R"({"issues":[]})"_ba);
    QCOMPARE(permissionsOf(path), ownerOnly);
}

void AppPathsTest::settingsFileThatIsALinkLeavesItsTargetAlone()
{
    const QString path = m_folder + u"/settings.json"_s;
    const QString target = m_elsewhere + u"/dotfile.json"_s;
    QVERIFY(write(target, R"({"theme":"mine"})", shared));
    QVERIFY(QFile::link(target, path));

    UserDefaults defaults(path);
    QCOMPARE(defaults.string(u"theme"_s), std::optional(u"mine"_s)); // reading through it is fine
    defaults.setValue(u"firstWeekday"_s, 2);
    // The checks below read the disk, so they rely on the write being finished when flush()
    // returns.
    defaults.flush(); // written on a worker
    QCOMPARE(contents(target), R"({"theme":"mine"})"_ba);
    QCOMPARE(permissionsOf(target), shared);
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(permissionsOf(path), ownerOnly);
    const QJsonObject stored = QJsonDocument::fromJson(contents(path)).object();
    QCOMPARE(stored.value("firstWeekday"_L1).toInt(), 2);
    // The value read through the link is carried into the new file, so replacing the link loses no
    // settings.
    QCOMPARE(stored.value("theme"_L1).toString(), u"mine"_s);
}

void AppPathsTest::leftoversOfCutShortWritesAreRemoved()
{
    const QString path = m_folder + u"/settings.json"_s;
    QVERIFY(AppPaths::writeAtomically(path, "{}"));
    // What a write killed between writing and renaming leaves, a write of
    // another instance still going on (it holds its file locked), and files
    // that are no leftovers of this file's writes.
    const QString killed = path + u".tmp-a1B2c3"_s;
    const QString running = path + u".tmp-Zz9Yy8"_s;
    // Near misses of the pattern, which is this file's name, ".tmp-" and six characters: another
    // suffix, seven characters, the leftover of a different file, and no characters at all.
    const QStringList others{path + u".broken"_s, path + u".tmp-toolong"_s, m_folder + u"/other.json.tmp-a1B2c3"_s,
                             path + u".tmp-"_s};
    QVERIFY(write(killed, R"({"half":)", ownerOnly));
    QVERIFY(write(running, R"({"being":"written")", ownerOnly));
    for (const QString& other : others)
        QVERIFY(write(other, "keep", ownerOnly));
    // A flock belongs to the open file, not to the process, so this lock also stands in the way of
    // another open of the same file within this test.
    const int held = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);

    AppPaths::removeLeftovers(path);
    QVERIFY(!QFileInfo::exists(killed));
    QVERIFY(QFileInfo::exists(running));
    for (const QString& other : others)
        QVERIFY2(QFileInfo::exists(other), qPrintable(other));
    QCOMPARE(contents(path), "{}"_ba);

    ::close(held);
    // Closing the descriptor dropped the lock, and nothing else about the file changed; now it
    // counts as a leftover.
    AppPaths::removeLeftovers(path);
    QVERIFY(!QFileInfo::exists(running));
}

void AppPathsTest::settingsRemoveLeftoversAtStart()
{
    const QString path = m_folder + u"/settings.json"_s;
    QVERIFY(write(path, R"({"firstWeekday":2})", ownerOnly));
    const QString killed = path + u".tmp-Qw3rTy"_s;
    QVERIFY(write(killed, R"({"firstWeekday":)", ownerOnly));
    // Constructing the settings is the step under test: it clears the half-written file, yet still
    // reads the complete one beside it.
    UserDefaults defaults(path);
    QVERIFY(!QFileInfo::exists(killed));
    QCOMPARE(defaults.integer(u"firstWeekday"_s), std::optional<qint64>(2));
}

TESSALY_TEST_MAIN(AppPathsTest)
#include "AppPathsTest.moc"
