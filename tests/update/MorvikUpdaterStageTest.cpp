// Download, verification and staging of a release against the fake update
// feed: a sound archive ends staged in a fresh private folder beside the
// application folder; every failure names its reason, leaves no stage folder
// and no archive behind, and nothing of an unsafe archive lands outside the
// stage folder.

#include "core/IdleWatch.h"
#include "fakes/RawHttpServer.h"
#include "support/TestHome.h"
#include "update/UpdateWorld.h"

#include <QApplication>
#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {
using Kind = UpdateState::Kind;
// Expected when the bytes that came do not fit the signed record: a signed size of 0, more bytes
// than signed, a hash in upper case or the hash of other bytes. These rows of failures() fail as a
// whole file, whatever the archive holds.
const QString tampered
    = u"取ってきたファイルが、知らせの中身と違います（途中で壊れたか、すり替えられています）。入れ替えません"_s;
// One text for every archive that cannot be unpacked as a release: a broken zip, a wrong layout, a
// refused name or link, sizes that do not add up, and an Info.json that is absent or not JSON.
const QString unpackFailed = u"新しい版を広げられませんでした"_s;
const QString otherApp = u"新しい版が、別のアプリでした。入れ替えません"_s;
// Also expected when the running application has changed since the check: failures() moves its
// build up to 11, or makes it unreadable, before the download starts.
const QString otherBuild = u"新しい版の番号が知らせと違います。入れ替えません"_s;
// Expected for the three ways `tessaly/tessaly` fails as a program: no such entry, mode 0644, or a
// folder of that name.
const QString badExecutable = u"新しい版の署名が、いまのアプリと違います。入れ替えません"_s;
// The archive's host ({feed}) announced fewer bytes ({served}) than the
// record signed ({signed}).
const QString announcedLess = u"新しい版を取ってこられませんでした（更新の配信元（{feed}）が送ると告げた大きさ（{served} バイト）"
                              u"が、知らせの大きさ（{signed} バイト）と違います）"_s;
// The archive's host ({feed}: the fake feed's) answered with a status
// other than 200.
QString notFetched(int status)
{
    // `{feed}` is left in the text on purpose. QtTest calls failures_data() outside init() and
    // cleanup(), when `w` is null, so the host can be filled in only by failures().
    return u"新しい版を取ってこられませんでした（更新の配信元（{feed}）が HTTP "_s + QString::number(status)
         + u" を返しました）"_s;
}

// The pattern has no leading dot, so it finds downloaded archives and not the stage folders, whose
// names begin with `.morvik-update-`.
QStringList archivesIn(const QString& folder)
{
    return QDir(folder).entryList({u"morvik-update-*"_s}, QDir::AllEntries | QDir::Hidden);
}

// What stands beside the application folder, but for the install lock.
QStringList besideApplication(const QString& folder)
{
    // QDir::System brings in dangling links and special files, which a listing otherwise leaves
    // out, so a leftover of any type shows up in the comparison.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The lock file may outlive a staging that failed, so it does not count as something left
    // behind.
    names.removeAll(u".tessaly.morvik-lock"_s);
    return names;
}

// The 11 is the build of the release these tests publish. The staged folder's name adds six more
// characters, which differ from one staging to the next.
const QString privateStagePrefix = u".morvik-update-tessaly-11-"_s;

// Mounts a small file system (tmpfs with `options`) at `folder`, seen only by
// this thread and the threads it starts (a mount namespace of their own).
// Only root may; false otherwise.
bool mountSmallFileSystem(const QString& folder, const QByteArray& options)
{
    // The order matters: the thread first leaves the shared mount namespace, then makes every
    // mount below `/` private. Without the second step a mount made here could still spread to the
    // rest of the system. The thread stays in its own namespace afterwards, even where a later
    // step fails.
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0
        || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    // The new file system covers whatever `folder` held until it is unmounted, so a caller has to
    // put the files it needs there again.
    return ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
}

// Bytes an ordinary user may still write below `folder`, or -1 if the system cannot tell. As -1
// lies under any wanted minimum, a caller's "enough room" check fails as it should.
qint64 bytesFree(const QString& folder)
{
    // The word `struct` is needed, because statvfs names both the type and the function.
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return -1;
    // f_bavail counts blocks of f_frsize bytes and leaves out those reserved for root. Both are
    // widened first so that the product is formed in 64 bits.
    return qint64(disk.f_bavail) * qint64(disk.f_frsize);
}
} // namespace

// Tests of downloading and staging, each row run against an UpdateWorld of its own. The usual path
// is to build an archive, make a release of it, alter the record if the case asks for it, sign,
// publish and download; then the updater's state, the stage folders and the temporary archives are
// compared. Alterations must come before signing, or the check would turn the record down before
// the download is reached. QtTest pairs each `_data` slot with the slot of the same name.
class MorvikUpdaterStageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void soundArchiveIsStaged();
    void eachStagingHasItsOwnFolder();
    void staleStageFolderIsReplaced_data();
    void staleStageFolderIsReplaced();
    void leftoverThatCannotBeRemovedFails();
    void linkAtTheStagePathIsRemovedNotFollowed();
    void readOnlyReleaseIsMadeWritable();
    void notAnInstalledApplication_data();
    void notAnInstalledApplication();
    void progressIsReported();
    void failures_data();
    void failures();
    void unwritableFolderIsNotUpdatable();
    void runsOutOfRoomWhileUnpacking_data();
    void runsOutOfRoomWhileUnpacking();
    void lockThatCannotBeTakenIsNamed();
    void archiveRedirectedToAnotherHost();
    void trickleIsCutAtTheDeadline();
    void lessThanSignedEndsAtOnce_data();
    void lessThanSignedEndsAtOnce();
    void compressedAnswerIsNotJudgedByItsLength();
    void silenceAfterARedirectTimesOut();
    void downloadFailuresSayWhatHappened_data();
    void downloadFailuresSayWhatHappened();
    void unusableAddressStaysAvailable_data();
    void unusableAddressStaysAvailable();
    void downloadOnlyFromAvailable();

private:
    // Lives from init() to cleanup(), thus for one row. It is null while a `_data` slot runs, so
    // the tables may use only static helpers such as UpdateWorld::info().
    std::unique_ptr<UpdateWorld> w;
};

// A failed check here makes QtTest leave out the test body, so no test runs against a feed that is
// not listening.
void MorvikUpdaterStageTest::init()
{
    w = std::make_unique<UpdateWorld>();
    QVERIFY(w->listening);
}

// Runs after a failed or skipped test too. The old world has to go here and not by the assignment
// in init(), which would build the new world while the old one still stands.
void MorvikUpdaterStageTest::cleanup()
{
    w.reset();
}

// Follows one good release to the end and compares the whole result: the state with its record,
// the stage folder's name and mode, the unpacked files, the temporary folder and the installed
// application.
void MorvikUpdaterStageTest::soundArchiveIsStaged()
{
    // The signed record is kept, because the ready state is compared with all of it below.
    const MorvikRelease r = w->sign(w->release(11, w->archive(11, "#!/bin/sh\necho new\n").bytes()));
    w->publish(r);
    // True means only that the download came to an end; the tests of failures verify it just the
    // same. How it ended is told by state().
    QVERIFY(w->downloadAndWait());
    QCOMPARE(w->updater().state(), UpdateState::ready(r));
    // A private folder of its own beside the application folder.
    const QStringList stages = stagesIn(w->path(u"apps/lib"_s));
    QCOMPARE(stages.size(), 1);
    // Six characters after the prefix make the name private to this staging. A fixed name could be
    // met by something already standing there.
    QVERIFY2(stages[0].startsWith(privateStagePrefix) && stages[0].size() == privateStagePrefix.size() + 6,
             qPrintable(stages[0]));
    const QString stage = w->path(u"apps/lib/"_s + stages[0]);
    // Qt keeps one hex digit for each class of user, so 0x0077 covers group and others: neither
    // may read, write or enter the stage folder.
    QCOMPARE(QFile::permissions(stage) & QFileDevice::Permissions(0x0077), QFileDevice::Permissions());
    // staged() names the application tree inside the stage folder, not the stage folder itself.
    // Other tests take absolutePath() of it to get at the folder around it.
    QCOMPARE(w->updater().staged(), std::optional<QString>(stage + u"/tessaly"_s));
    QFile exe(stage + u"/tessaly/tessaly"_s);
    QVERIFY(exe.open(QIODevice::ReadOnly));
    QCOMPARE(exe.readAll(), QByteArray("#!/bin/sh\necho new\n"));
    QVERIFY(QFileInfo(stage + u"/tessaly/Info.json"_s).isFile());
    QCOMPARE(archivesIn(w->tmp()), QStringList());
    // The installed folder is untouched until the swap.
    QCOMPARE(QFile(w->application + u"/tessaly"_s).size(), qint64(10));
}

// Stages build 11 twice with a new updater in between. The second staging must take a new name and
// clear away the first folder, which its own updater never knew.
void MorvikUpdaterStageTest::eachStagingHasItsOwnFolder()
{
    w->publish(w->sign(w->release(11, w->archive(11).bytes())));
    QVERIFY(w->downloadAndWait());
    // Copied now, since the updater that gave the answer is dropped before the second staging.
    const QString first = *w->updater().staged();
    // The application starts again and stages the same release anew.
    w->dropUpdater();
    QVERIFY(w->downloadAndWait());
    // A failed staging leaves staged() empty, and an empty optional must not be dereferenced, so
    // the state is checked first.
    QCOMPARE(w->updater().state().kind, Kind::Ready);
    const QString second = *w->updater().staged();
    // The tree inside is called `tessaly` each time; only the folder around it can differ, hence
    // the comparison of the parents.
    QVERIFY(QFileInfo(second).absolutePath() != QFileInfo(first).absolutePath());
    QVERIFY(!QFileInfo::exists(QFileInfo(first).absolutePath()));
    QCOMPARE(stagesIn(w->path(u"apps/lib"_s)).size(), 1);
}

// Leftovers under a fixed name, under a name with a suffix, and from another build. The last shows
// that the clearing is not tied to the build being staged.
void MorvikUpdaterStageTest::staleStageFolderIsReplaced_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("folderMode");
    QTest::newRow("same release, fixed name") << u".morvik-update-tessaly-11"_s << 0755;
    // In a folder of mode 0555 an ordinary user cannot delete entries, so the updater has to give
    // itself write permission before it can clear the tree.
    QTest::newRow("same release, read-only folders") << u".morvik-update-tessaly-11-abcdef"_s << 0555;
    QTest::newRow("another release") << u".morvik-update-tessaly-9-x1y2z3"_s << 0755;
}

void MorvikUpdaterStageTest::staleStageFolderIsReplaced()
{
    QFETCH(QString, name);
    QFETCH(int, folderMode);
    const QString stale = w->path(u"apps/lib/"_s + name);
    QVERIFY(QDir().mkpath(stale + u"/tessaly/deep"_s));
    // What an earlier archive left: a file the new one does not have.
    UpdateWorld::writeFile(stale + u"/tessaly/deep/left.txt"_s, "left over");
    // The modes are set last: once a folder is 0555, an ordinary user could no longer put left.txt
    // into it.
    for (const QString& folder : {stale + u"/tessaly/deep"_s, stale + u"/tessaly"_s, stale})
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
    w->publish(w->sign(w->release(11, w->archive(11).bytes())));
    QVERIFY(w->downloadAndWait());
    QCOMPARE(w->updater().state().kind, Kind::Ready);
    // In the first row this also shows that the new stage did not simply take over the old fixed
    // name.
    QVERIFY(!QFileInfo::exists(stale));
    const QString stage = QFileInfo(*w->updater().staged()).absolutePath();
    QCOMPARE(QDir(stage).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"tessaly"_s});
    QVERIFY(!QFileInfo::exists(stage + u"/tessaly/deep"_s));
    QCOMPARE(stagesIn(w->path(u"apps/lib"_s)).size(), 1);
}

// Builds a leftover the remover gives up on, then checks that the updater names that very folder,
// adds no stage of its own and still deletes the downloaded archive.
void MorvikUpdaterStageTest::leftoverThatCannotBeRemovedFails()
{
    // A leftover deeper than the remover goes (as good as one it may not
    // remove): staging stops instead of going on beside it.
    const QString stale = w->path(u"apps/lib/.morvik-update-tessaly-11"_s);
    QVERIFY(QDir().mkpath(stale));
    {
        QByteArray path = QFile::encodeName(stale);
        // The tree is made step by step from an open folder, so no call needs a path that grows
        // with the depth.
        int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(fd >= 0);
        for (int i = 0; i < 600; ++i) {
            QCOMPARE(::mkdirat(fd, "d", 0755), 0);
            // The next level is opened before the present one is closed, so at most two
            // descriptors are open at a time, however deep the loop goes.
            const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
            QVERIFY(fd >= 0);
        }
        ::close(fd);
    }
    w->publish(w->sign(w->release(11, w->archive(11).bytes())));
    QVERIFY(w->downloadAndWait());
    QCOMPARE(w->updater().state(),
             UpdateState::failed(stale + u" に書き込めないため、入れ替えられません。アプリケーションフォルダに入れた本人のアカウントで開いてください"_s));
    QCOMPARE(w->updater().staged(), std::optional<QString>());
    // Only the leftover may stand here; a second name would mean that staging went on beside it.
    QCOMPARE(stagesIn(w->path(u"apps/lib"_s)), QStringList{u".morvik-update-tessaly-11"_s});
    QCOMPARE(archivesIn(w->tmp()), QStringList());
    // Clean up for the temporary folder's own removal.
    QVERIFY(QProcess::execute(u"/bin/rm"_s, {u"-rf"_s, stale}) == 0);
}

// The archive lists folders and files without write permission. The staged tree must have the
// owner's bits added, and the program must keep its execute bit.
void MorvikUpdaterStageTest::readOnlyReleaseIsMadeWritable()
{
    ZipWriter zip;
    zip.addFolder(u"tessaly"_s, 0555);
    zip.addFolder(u"tessaly/lib"_s, 0500);
    zip.addFile(u"tessaly/lib/data.bin"_s, "data", 0444);
    zip.addFile(u"tessaly/Info.json"_s, UpdateWorld::info(11), 0444);
    zip.addFile(u"tessaly/tessaly"_s, "#!/bin/sh\n", 0555);
    w->publish(w->sign(w->release(11, zip.bytes())));
    QVERIFY(w->downloadAndWait());
    QCOMPARE(w->updater().state().kind, Kind::Ready);
    const QString tree = *w->updater().staged();
    // The least the owner needs. The comparisons below mask with these values, so further bits for
    // others do not matter to them.
    const QFileDevice::Permissions folder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QFileDevice::Permissions file = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    for (const QString& f : {tree, tree + u"/lib"_s})
        QCOMPARE(QFile::permissions(f) & folder, folder);
    for (const QString& f : {tree + u"/lib/data.bin"_s, tree + u"/Info.json"_s, tree + u"/tessaly"_s})
        QCOMPARE(QFile::permissions(f) & file, file);
    // Adding write permission must not cost the execute permission that the archive listed as
    // 0555.
    QVERIFY(QFileInfo(tree + u"/tessaly"_s).isExecutable());
}

// Each row breaks one part of what the updater asks of the installed folder: its name, the
// presence of Info.json, or the identifier in it. Empty `info` stands for no file at all.
void MorvikUpdaterStageTest::notAnInstalledApplication_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("info");
    QTest::newRow("folder of another name") << u"apps/lib/tessaly-copy"_s << UpdateWorld::info(10);
    QTest::newRow("no Info.json") << u"apps/lib/tessaly"_s << QByteArray();
    QTest::newRow("Info.json of another application") << u"apps/lib/tessaly"_s
                                                      << UpdateWorld::info(10, u"app.other.Other"_s);
}

// Gives the updater an application folder of the wrong shape and checks that it refuses by path,
// stages nothing and leaves the user's files in place.
void MorvikUpdaterStageTest::notAnInstalledApplication()
{
    QFETCH(QString, folder);
    QFETCH(QByteArray, info);
    const QString application = w->path(folder);
    QVERIFY(QDir().mkpath(application));
    UpdateWorld::writeFile(application + u"/tessaly"_s, "#!/bin/sh\n", 0755);
    UpdateWorld::writeFile(application + u"/keep.txt"_s, "keep");
    // Removed first so that the row alone decides what is there. For the folder of another name
    // there is nothing to remove, and the result is ignored.
    QFile::remove(application + u"/Info.json"_s);
    if (!info.isEmpty())
        UpdateWorld::writeFile(application + u"/Info.json"_s, info);
    w->host.application = application;
    w->publish(w->sign(w->release(11, w->archive(11).bytes())));
    QVERIFY(w->downloadAndWait());
    QCOMPARE(w->updater().state(),
             UpdateState::failed(application
                                 + u" は入れたときの形（tessaly という名前で、このアプリの Info.json があるフォルダ）ではないため、新しい版と入れ替えられません"_s));
    QCOMPARE(stagesIn(w->path(u"apps/lib"_s)), QStringList());
    // A folder that is not an installed application may hold the user's own things, so the refusal
    // must not touch it.
    QVERIFY(QFileInfo::exists(application + u"/keep.txt"_s));
}

// Puts a link to a folder with a file of value where an earlier stage might lie. Clearing must
// take away the link alone, and unpacking must not write through it.
void MorvikUpdaterStageTest::linkAtTheStagePathIsRemovedNotFollowed()
{
    const QString elsewhere = w->path(u"precious"_s);
    QVERIFY(QDir().mkpath(elsewhere));
    UpdateWorld::writeFile(elsewhere + u"/keep.txt"_s, "keep");
    const QString stage = w->path(u"apps/lib/.morvik-update-tessaly-11"_s);
    QVERIFY(QFile::link(elsewhere, stage));
    w->publish(w->sign(w->release(11, w->archive(11).bytes())));
    QVERIFY(w->downloadAndWait());
    QCOMPARE(w->updater().state().kind, Kind::Ready);
    // Both questions are needed: exists() follows a link and is false for a dangling one, while
    // isSymLink() looks at the link itself.
    QVERIFY(!QFileInfo(stage).isSymLink() && !QFileInfo::exists(stage));
    // If keep.txt were gone, the remover would have followed the link; anything more would mean
    // that files were unpacked through it.
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"keep.txt"_s});
}

// Collects the progress of every state change during the download and checks that it starts at 0,
// ends at 1 and never goes back.
void MorvikUpdaterStageTest::progressIsReported()
{
    ZipWriter zip = w->archive(11);
    zip.addFile(u"tessaly/data.bin"_s, QByteArray(3 * 1024 * 1024, 'x'));
    w->publish(w->sign(w->release(11, zip.bytes())));
    QList<double> fractions;
    // Other states come through the same signal, so the fraction is taken only while downloading.
    connect(&w->updater(), &MorvikUpdater::stateChanged, this, [&] {
        if (w->updater().state().kind == Kind::Downloading)
            fractions.append(w->updater().state().progress);
    });
    QVERIFY(w->downloadAndWait());
    QCOMPARE(w->updater().state().kind, Kind::Ready);
    // Start and end must be reports of their own. This also keeps first() and last() below from
    // being called on an empty list.
    QVERIFY(fractions.size() >= 2);
    QCOMPARE(fractions.first(), 0.0);
    QCOMPARE(fractions.last(), 1.0);
    // Equal neighbours count as sorted, so the same fraction may be reported twice.
    QVERIFY(std::is_sorted(fractions.begin(), fractions.end()));
}

// `fault` is a key that failures() turns into an archive, a record or an answer. Some keys carry
// the value itself: the status codes, and those beginning with `name`, which become the file's
// name.
void MorvikUpdaterStageTest::failures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    // The host serves N bytes and the record signs N + 1, so for the updater this is the same case
    // as an answer that is too short.
    QTest::newRow("one byte more than signed") << u"size+1"_s << announcedLess;
    QTest::newRow("size 0") << u"size0"_s << tampered;
    QTest::newRow("served longer than signed") << u"longer"_s << tampered;
    QTest::newRow("served shorter than signed") << u"shorter"_s << announcedLess;
    QTest::newRow("hash in upper case") << u"upper"_s << tampered;
    QTest::newRow("hash of other bytes") << u"otherHash"_s << tampered;
    QTest::newRow("archive missing on the host") << u"404"_s << notFetched(404);
    QTest::newRow("archive behind a sign-in") << u"401"_s << notFetched(401);
    QTest::newRow("host fails") << u"500"_s << notFetched(500);
    // The record's size and hash are made from these same bytes, so the download passes and only
    // the unpacking can fail. The same goes for the rows below that alter just the archive.
    QTest::newRow("not a zip") << u"notZip"_s << unpackFailed;
    QTest::newRow("no folder at the top") << u"flat"_s << unpackFailed;
    QTest::newRow("two folders at the top") << u"twoFolders"_s << unpackFailed;
    QTest::newRow("no Info.json") << u"noInfo"_s << unpackFailed;
    QTest::newRow("Info.json not JSON") << u"badInfo"_s << unpackFailed;
    QTest::newRow("another identifier") << u"otherId"_s << otherApp;
    QTest::newRow("build other than announced") << u"otherBuild"_s << otherBuild;
    QTest::newRow("build missing") << u"noBuild"_s << otherBuild;
    QTest::newRow("build beyond any whole number") << u"hugeBuild"_s << otherBuild;
    QTest::newRow("running build reached it meanwhile") << u"runningMovedOn"_s << otherBuild;
    QTest::newRow("running build unreadable") << u"runningUnreadable"_s << otherBuild;
    QTest::newRow("executable missing") << u"noExe"_s << badExecutable;
    QTest::newRow("executable not executable") << u"exeMode"_s << badExecutable;
    QTest::newRow("executable is a folder") << u"exeFolder"_s << badExecutable;
    QTest::newRow("absolute path") << u"absolute"_s << unpackFailed;
    QTest::newRow("dot-dot step") << u"dotdot"_s << unpackFailed;
    QTest::newRow("dot-dot at the start") << u"dotdotStart"_s << unpackFailed;
    QTest::newRow("dot step") << u"dot"_s << unpackFailed;
    QTest::newRow("backslash") << u"backslash"_s << unpackFailed;
    QTest::newRow("symbolic link inside") << u"symlink"_s << unpackFailed;
    QTest::newRow("file through a symbolic link") << u"throughLink"_s << unpackFailed;
    QTest::newRow("escape in a name") << u"name\x1b[31m"_s << unpackFailed;
    QTest::newRow("line feed in a name") << u"name\n"_s << unpackFailed;
    QTest::newRow("tab in a name") << u"name\t"_s << unpackFailed;
    QTest::newRow("delete in a name") << u"name\x7f"_s << unpackFailed;
    QTest::newRow("C1 control in a name") << u"name\u0085"_s << unpackFailed;
    QTest::newRow("a name twice") << u"twice"_s << unpackFailed;
    QTest::newRow("folders nested 65 deep") << u"deep"_s << unpackFailed;
    QTest::newRow("entry unpacks to more than it lists") << u"bomb"_s << unpackFailed;
    QTest::newRow("entry unpacks to less than it lists") << u"short"_s << unpackFailed;
    QTest::newRow("entry with a wrong CRC") << u"crc"_s << unpackFailed;
    // The two entries list 0x40000000 and 0x40000001 bytes, together 2,147,483,649: one more than
    // 2 GiB, while each alone stays well below.
    QTest::newRow("entries list more than 2 GiB") << u"huge"_s << unpackFailed;
    QTest::newRow("build 1e300") << u"build1e300"_s << otherBuild;
    QTest::newRow("build -1e300") << u"build-1e300"_s << otherBuild;
}

// Works in three steps: shape the archive for the fault, bend the record or the served file, then
// check, download and compare. The end of the test is the same for every row: the named reason, no
// staged tree, no stage folder, no archive, and nothing outside.
void MorvikUpdaterStageTest::failures()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    // Texts without the placeholder pass through unchanged.
    message.replace(u"{feed}"_s, w->feedHost());
    // The place the escaping names aim at. From `apps/lib/<stage>`, the path
    // `tessaly/../../../escaped` goes back to the stage, then to `lib`, then to `apps`, and so
    // ends here.
    const QString outside = w->path(u"apps/escaped"_s);
    // Most faults add one bad entry to an archive that is sound otherwise, so nothing else can be
    // the cause of the failure.
    ZipWriter zip = w->archive(11);
    if (fault == "flat"_L1) {
        zip = ZipWriter();
        zip.addFile(u"Info.json"_s, UpdateWorld::info(11));
        zip.addFile(u"tessaly"_s, "#!/bin/sh\n", 0755);
    } else if (fault == "twoFolders"_L1) {
        zip.addFolder(u"extra"_s);
    } else if (fault == "noInfo"_L1 || fault == "badInfo"_L1 || fault == "otherId"_L1 || fault == "otherBuild"_L1
               || fault == "noBuild"_L1 || fault == "hugeBuild"_L1 || fault == "noExe"_L1 || fault == "exeMode"_L1 || fault == "exeFolder"_L1) {
        // Built anew by hand, because an entry once added by archive() could not be left out or
        // given another mode.
        zip = ZipWriter();
        zip.addFolder(u"tessaly"_s);
        QByteArray info = UpdateWorld::info(11);
        if (fault == "badInfo"_L1)
            info = "{not json";
        if (fault == "otherId"_L1)
            info = UpdateWorld::info(11, u"app.other.Other"_s);
        if (fault == "otherBuild"_L1)
            info = UpdateWorld::info(12);
        if (fault == "noBuild"_L1)
            info = R"({"CFBundleIdentifier": "app.tessaly.Tessaly"})";
        if (fault == "hugeBuild"_L1)
            info = R"({"CFBundleIdentifier": "app.tessaly.Tessaly", "CFBundleVersion": 1e300})";
        if (fault != "noInfo"_L1)
            zip.addFile(u"tessaly/Info.json"_s, info);
        if (fault == "exeMode"_L1)
            zip.addFile(u"tessaly/tessaly"_s, "#!/bin/sh\n", 0644);
        else if (fault == "exeFolder"_L1)
            zip.addFolder(u"tessaly/tessaly"_s);
        else if (fault != "noExe"_L1)
            zip.addFile(u"tessaly/tessaly"_s, "#!/bin/sh\n", 0755);
    } else if (fault == "absolute"_L1) {
        zip.addFile(outside, "x");
    } else if (fault == "dotdot"_L1) {
        zip.addFile(u"tessaly/../../../escaped"_s, "x");
    } else if (fault == "dotdotStart"_L1) {
        zip.addFile(u"../../escaped"_s, "x");
    } else if (fault == "dot"_L1) {
        zip.addFile(u"tessaly/./more"_s, "x");
    } else if (fault == "backslash"_L1) {
        zip.addFile(u"tessaly\\..\\..\\..\\escaped"_s, "x");
    } else if (fault == "symlink"_L1) {
        zip.addSymlink(u"tessaly/link"_s, u"/etc/passwd"_s);
    } else if (fault == "throughLink"_L1) {
        zip.addSymlink(u"tessaly/out"_s, w->path(u"apps"_s));
        // The link comes before the file that goes through it. An unpacker that follows the
        // archive's order would find the link in place and write `escaped` into `apps`.
        zip.addFile(u"tessaly/out/escaped"_s, "x");
    } else if (fault.startsWith(u"name"_s)) {
        zip.addFile(u"tessaly/"_s + fault, "x");
    } else if (fault == "deep"_L1) {
        // 64 folders named `d` below `tessaly` make 65 folders above the file.
        zip.addFile(u"tessaly/"_s + QString(u"d/"_s).repeated(64) + u"file"_s, "x");
    } else if (fault == "twice"_L1) {
        // archive() already holds this name, so the archive has two different programs under one
        // path and which one wins would hang on the reader.
        zip.addFile(u"tessaly/tessaly"_s, "#!/bin/sh\necho second\n", 0755);
    } else if (fault == "bomb"_L1) {
        // 8 MiB of zeros that say they are ten bytes.
        zip.addFile(u"tessaly/data.bin"_s, QByteArray(8 * 1024 * 1024, 0), 0644,
                    {.deflate = true, .listedSize = 10});
    } else if (fault == "short"_L1) {
        // The data unpacks to 10 bytes where 4096 are listed; the opposite of the case above.
        zip.addFile(u"tessaly/data.bin"_s, "ten bytes!", 0644, {.deflate = true, .listedSize = 4096});
    } else if (fault == "crc"_L1) {
        zip.addFile(u"tessaly/data.bin"_s, "some bytes", 0644, {.deflate = true, .wrongCrc = true});
    } else if (fault == "huge"_L1) {
        zip.addFile(u"tessaly/a.bin"_s, "a", 0644, {.deflate = true, .listedSize = 0x40000000u});
        zip.addFile(u"tessaly/b.bin"_s, "b", 0644, {.deflate = true, .listedSize = 0x40000001u});
    } else if (fault.startsWith(u"build"_s)) {
        zip = ZipWriter();
        zip.addFolder(u"tessaly"_s);
        zip.addFile(u"tessaly/Info.json"_s, UpdateWorld::info(QJsonValue(fault == "build1e300"_L1 ? 1e300 : -1e300)));
        zip.addFile(u"tessaly/tessaly"_s, "#!/bin/sh\n", 0755);
    }
    QByteArray bytes = fault == "notZip"_L1 ? QByteArray("this is not a zip archive") : zip.bytes();
    // Made from the finished bytes, broken or not, so size and hash agree with what the feed
    // serves until a line below changes one of them.
    MorvikRelease r = w->release(11, bytes);
    if (fault == "size+1"_L1)
        r.size += 1;
    if (fault == "size0"_L1)
        r.size = 0;
    if (fault == "upper"_L1)
        r.sha256 = r.sha256.toUpper();
    if (fault == "otherHash"_L1)
        r.sha256 = QString::fromLatin1(QCryptographicHash::hash("other", QCryptographicHash::Sha256).toHex());
    // Only the served file changes here. The record keeps the size and hash of the original bytes,
    // and the extra 64 KiB must not be accepted.
    if (fault == "longer"_L1)
        w->feed.putFile(u"11.zip"_s, bytes + QByteArray(64 * 1024, 'z'));
    if (fault == "shorter"_L1)
        w->feed.putFile(u"11.zip"_s, bytes.left(bytes.size() - 1));
    // For `shorter` the pair is N - 1 and N, for `size+1` it is N and N + 1. The updater groups
    // digits by thousands, as lessThanSignedEndsAtOnce() shows, and QString::number() does not, so
    // these texts fit only while the archive is smaller than 1,000 bytes.
    if (fault == "size+1"_L1 || fault == "shorter"_L1) {
        message.replace(u"{served}"_s, QString::number(fault == "shorter"_L1 ? bytes.size() - 1 : bytes.size()));
        message.replace(u"{signed}"_s, QString::number(r.size));
    }
    if (fault == "404"_L1)
        r.url = w->feed.url(u"/files/missing.zip"_s).toString();
    // The key is the status itself: "500" is scripted as 500.
    if (fault == "500"_L1 || fault == "401"_L1)
        w->feed.script(u"/files/11.zip"_s, {.status = fault.toInt()});
    // Signed after all the alterations, so that the signature covers them. The check then accepts
    // the record and the fault shows only once the download runs.
    w->publish(w->sign(r));
    QVERIFY(w->checkAndWait());
    QCOMPARE(w->updater().state().kind, Kind::Available);
    // Changed between check and download: the release was newer when it was offered, and the
    // updater must look again before it stages.
    if (fault == "runningMovedOn"_L1)
        w->setRunningBuild(11);
    if (fault == "runningUnreadable"_L1)
        w->setRunningBuild(std::nullopt);
    w->updater().download();
    // download() changes the state before it returns, so the wait below cannot end on the old
    // Available state.
    QCOMPARE(w->updater().state().kind, Kind::Downloading);
    QVERIFY(waitUntil([&] { return w->updater().state().kind != Kind::Downloading; }));

    QCOMPARE(w->updater().state(), UpdateState::failed(message));
    QCOMPARE(w->updater().staged(), std::optional<QString>());
    QCOMPARE(stagesIn(w->path(u"apps/lib"_s)), QStringList());
    QCOMPARE(archivesIn(w->tmp()), QStringList());
    QVERIFY(!QFileInfo::exists(outside));
    // These two places catch an escape that climbs one folder more or fewer than `outside`
    // expects.
    QVERIFY(!QFileInfo::exists(w->path(u"escaped"_s)));
    QVERIFY(!QFileInfo::exists(w->path(u"apps/lib/escaped"_s)));
    // Wider than the search for stage folders: it would also show a leftover under some other
    // name.
    QCOMPARE(besideApplication(w->path(u"apps/lib"_s)), QStringList{u"tessaly"_s});
}

// A file in the place of the parent folder holds up root as well, who could write to a folder
// whatever its mode.
void MorvikUpdaterStageTest::unwritableFolderIsNotUpdatable()
{
    // The application folder's parent cannot take a folder (it is a file),
    // as when the application lies in a folder the user cannot write.
    const QString blocker = w->path(u"blocker"_s);
    UpdateWorld::writeFile(blocker, "a file");
    w->host.application = blocker + u"/tessaly"_s;
    w->publish(w->sign(w->release(11, w->archive(11).bytes())));
    QVERIFY(w->downloadAndWait());
    // The parent is named, not the application folder. This reason also comes before the one about
    // the installed shape, though no application stands here either.
    QCOMPARE(w->updater().state(),
             UpdateState::failed(blocker + u" に書き込めないため、入れ替えられません。アプリケーションフォルダに入れた本人のアカウントで開いてください"_s));
    QCOMPARE(archivesIn(w->tmp()), QStringList());
}

// `options` go to the mount, `filledMeanwhile` starts the other program, and `reason` follows the
// path of the folder that ran out.
void MorvikUpdaterStageTest::runsOutOfRoomWhileUnpacking_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<bool>("filledMeanwhile");
    QTest::addColumn<QString>("reason");
    // Room for the archive and the margin kept free when unpacking starts;
    // another program fills the disk as the first file comes out.
    QTest::newRow("space") << QByteArray("size=100m") << true
                           << u" の空きが足りないため、新しい版を広げられませんでした"_s;
    // Room for 16 files and folders in all.
    QTest::newRow("inodes") << QByteArray("size=200m,nr_inodes=16") << false
                            << u" に作れるファイルの数（inode）が足りないため、新しい版を広げられませんでした"_s;
}

// Needs a file system small enough to fill, which only root can mount; elsewhere the test is
// skipped. The updater must tell a lack of bytes from a lack of inodes and clear away the
// half-unpacked stage in both cases.
void MorvikUpdaterStageTest::runsOutOfRoomWhileUnpacking()
{
    QFETCH(QByteArray, options);
    QFETCH(bool, filledMeanwhile);
    QFETCH(QString, reason);
    const QString lib = w->path(u"apps/lib"_s);
    if (!mountSmallFileSystem(lib, options))
        QSKIP("A small file system of its own can be mounted only as root");
    // Runs on every way out, failed checks included. MNT_DETACH takes the mount away even if a
    // file on it is still open.
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(lib).constData(), MNT_DETACH); });
    // The installed application, on the small file system.
    QVERIFY(QDir().mkpath(w->application));
    UpdateWorld::writeFile(w->application + u"/tessaly"_s, "#!/bin/sh\n", 0755);
    w->setRunningBuild(10);
    ZipWriter zip = w->archive(11);
    zip.addFolder(u"tessaly/pad"_s);
    // A hundred small files use hardly any bytes but go far past the 16 inodes of the second row.
    for (int i = 0; i < 100; ++i)
        zip.addFile(u"tessaly/pad/"_s + QString::number(i), "x");
    // Added last, so in the first row 8 MiB are still to be written when the other program has
    // seen the first file and begins to fill the disk.
    zip.addFile(u"tessaly/zz.bin"_s, QByteArray(8 * 1024 * 1024, 'z'));
    // Far more room than the archive lists (and the 64 MiB kept free).
    QVERIFY(bytesFree(lib) > 90LL * 1024 * 1024);

    // The other program: it waits for the first unpacked file, then writes
    // until the disk is full (the threads started here see the small file
    // system too).
    std::atomic<bool> done = false;
    // Started after the mount, and so in the same namespace. In the inode row it returns at once,
    // but must be joined all the same.
    std::thread filler([&] {
        if (!filledMeanwhile)
            return;
        while (!done) {
            const QStringList stages = QDir(lib).entryList({u".morvik-update-*"_s}, QDir::Dirs | QDir::Hidden);
            // Info.json in the stage shows that unpacking has begun, so the updater's look at the
            // free space beforehand already lies behind it.
            if (!stages.isEmpty() && QFileInfo::exists(lib + u'/' + stages.front() + u"/tessaly/Info.json"_s))
                break;
            ::usleep(500);
        }
        const int fd = ::open(QFile::encodeName(lib + u"/filler"_s).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const QByteArray piece(1024 * 1024, 'f');
        // A full disk makes write() fail, which ends the loop. The file is not deleted after
        // closing, so the disk stays full while the updater goes on.
        while (fd >= 0 && !done && ::write(fd, piece.constData(), size_t(piece.size())) > 0) {
        }
        if (fd >= 0)
            ::close(fd);
    });
    w->publish(w->sign(w->release(11, zip.bytes())));
    // Kept instead of verified at once: QVERIFY returns on failure, and destroying a thread that
    // has not been joined ends the whole program.
    const bool ended = w->downloadAndWait();
    // Set before join(), as the filler might otherwise wait forever for a stage that has already
    // gone.
    done = true;
    filler.join();
    QVERIFY(ended);
    // The two threads race. If the updater won, the case did not arise, which is no failure of the
    // updater.
    if (filledMeanwhile && w->updater().state().kind == Kind::Ready)
        QSKIP("The unpacking ended before the other program had filled the disk");
    QCOMPARE(w->updater().state(), UpdateState::failed(lib + reason));
    QCOMPARE(stagesIn(lib), QStringList());
    QCOMPARE(archivesIn(w->tmp()), QStringList());
    QCOMPARE(w->updater().staged(), std::optional<QString>());
}

void MorvikUpdaterStageTest::lockThatCannotBeTakenIsNamed()
{
    // The lock file beside the application folder is a folder: staging says
    // so, not that the parent folder cannot be written.
    const QString lock = w->path(u"apps/lib/.tessaly.morvik-lock"_s);
    // Opening a folder for writing fails for every user, root included, so the case does not
    // depend on who runs the test.
    QVERIFY(QDir().mkpath(lock));
    w->publish(w->sign(w->release(11, w->archive(11).bytes())));
    QVERIFY(w->downloadAndWait());
    QCOMPARE(w->updater().state(),
             UpdateState::failed(u"入れ替え用の鍵ファイル "_s + lock + u" がフォルダになっていて、開けませんでした。入れ替えられません"_s));
    QCOMPARE(stagesIn(w->path(u"apps/lib"_s)), QStringList());
    QCOMPARE(archivesIn(w->tmp()), QStringList());
}

// The archive's address leads to one server that redirects to the feed. The download must follow,
// end ready, and carry no cookie to either of them.
void MorvikUpdaterStageTest::archiveRedirectedToAnotherHost()
{
    const QByteArray bytes = w->archive(11).bytes();
    MorvikRelease r = w->release(11, bytes);
    // The release host sends the download on to a content host.
    QByteArray cookie = "(none)";
    RawHttpServer front([&](const RawRequest& request) {
        cookie = request.header("Cookie");
        RawReply reply;
        reply.status = 302;
        reply.headers = {{"Location", w->feed.url(u"/files/11.zip"_s).toEncoded()},
                         {"Set-Cookie", "session=secret; Path=/"}};
        return reply;
    });
    QVERIFY(front.listen());
    // The record signs the first address, the one that redirects; the content host appears nowhere
    // in it.
    r.url = front.url().toString() + u"/download/11.zip"_s;
    r = w->sign(r);
    w->publish(r);
    QVERIFY(w->downloadAndWait());
    QCOMPARE(w->updater().state(), UpdateState::ready(r));
    QCOMPARE(cookie, QByteArray());
    const QList<FakeRequest> requests = w->feed.requests(u"/files/11.zip"_s);
    // One request only: the archive is not fetched a second time after the redirect.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].header("Cookie"), QByteArray());
}

// The updater's deadline goes by the world's clock, which the test moves by hand: after 29 minutes
// the download still runs, after one more it is cut.
void MorvikUpdaterStageTest::trickleIsCutAtTheDeadline()
{
    const QByteArray bytes = w->archive(11).bytes();
    MorvikRelease r = w->release(11, bytes);
    // A byte now and then: never idle long enough to time out, never done.
    RawHttpServer slow([bytes](const RawRequest&) {
        RawReply reply;
        reply.body = bytes;
        reply.contentType = "application/zip";
        reply.trickleMs = 100;
        return reply;
    });
    QVERIFY(slow.listen());
    r.url = slow.url().toString() + u"/files/11.zip"_s;
    w->publish(w->sign(r));
    QVERIFY(w->checkAndWait());
    w->updater().download();
    // A short stretch of real time for the request to start, so that the clock moves during the
    // download and not before it.
    QTest::qWait(300);
    w->clock.advance(std::chrono::minutes(29));
    QTest::qWait(300);
    // Guards against a deadline that comes too early, and against an archive so small that it
    // would have arrived by now.
    QCOMPARE(w->updater().state().kind, Kind::Downloading);
    w->clock.advance(std::chrono::minutes(1));
    QVERIFY(waitUntil([&] { return w->updater().state().kind != Kind::Downloading; }));
    QCOMPARE(w->updater().state(),
             UpdateState::failed(u"新しい版を取ってこられませんでした（更新の配信元（127.0.0.1:"_s
                                 + QString::number(slow.port()) + u"）から時間内に取ってこられませんでした）"_s));
    // Part of the archive had already come when the download was cut; it must be deleted too.
    QCOMPARE(archivesIn(w->tmp()), QStringList());
    // The next check runs.
    QVERIFY(w->checkAndWait(false));
    // A download cut at the deadline must not block the updater: the same release is offered
    // again.
    QCOMPARE(w->updater().state().kind, Kind::Available);
}

void MorvikUpdaterStageTest::lessThanSignedEndsAtOnce_data()
{
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<qint64>("signedSize");
    QTest::addColumn<QString>("detail");
    // 30 × 1024 × 1024 is 31,457,280, and the text groups the digits of both numbers by thousands.
    QTest::newRow("1,000 bytes of 30 MB") << qint64(1000) << qint64(30 * 1024 * 1024)
                                         << u"が送ると告げた大きさ（1,000 バイト）が、知らせの大きさ（31,457,280 バイト）と違います"_s;
    // The smallest difference there is: a single byte must end the download as surely as 30 MB.
    QTest::newRow("one byte less") << qint64(1000) << qint64(1001)
                                   << u"が送ると告げた大きさ（1,000 バイト）が、知らせの大きさ（1,001 バイト）と違います"_s;
}

// The archive's host announces less than the record signed, and sends its
// bytes slowly: the download ends as the answer's head arrives, naming the
// host, rather than at the deadline or once the bytes have come.
void MorvikUpdaterStageTest::lessThanSignedEndsAtOnce()
{
    QFETCH(qint64, announced);
    QFETCH(qint64, signedSize);
    QFETCH(QString, detail);
    RawHttpServer slow([announced](const RawRequest&) {
        RawReply reply;
        reply.body = QByteArray(announced, 'x');
        reply.contentType = "application/zip";
        reply.trickleMs = 100;
        return reply;
    });
    QVERIFY(slow.listen());
    MorvikRelease r = w->release(11, w->archive(11).bytes());
    // Only the signed size counts here. The body is filler and its hash would not fit either, but
    // the size must decide before that.
    r.size = signedSize;
    r.url = slow.url().toString() + u"/files/11.zip"_s;
    w->publish(w->sign(r));
    QVERIFY(w->checkAndWait());
    w->updater().download();
    // The world's clock is not moved, so the 30-minute deadline cannot be what ends the download;
    // five seconds of real time must do.
    QVERIFY(waitUntil([&] { return w->updater().state().kind != Kind::Downloading; }, std::chrono::seconds(5)));
    QCOMPARE(w->updater().state(), UpdateState::failed(u"新しい版を取ってこられませんでした（更新の配信元（127.0.0.1:"_s
                                                       + QString::number(slow.port()) + u"）"_s + detail + u"）"_s));
    QCOMPARE(archivesIn(w->tmp()), QStringList());
}

// An archive sent compressed (Content-Encoding) announces the length of its
// compressed form: it is judged by what it unpacks to, as any other.
void MorvikUpdaterStageTest::compressedAnswerIsNotJudgedByItsLength()
{
    // The long run of one character makes the archive shrink well when compressed, which the case
    // depends on.
    const QByteArray bytes = w->archive(11, "#!/bin/sh\n" + QByteArray(8192, '#') + "\n").bytes();
    // A zlib stream: qCompress's output without its length in front.
    const QByteArray deflated = qCompress(bytes, 9).mid(4);
    // If the compressed form were not shorter, the announced length would not be less than the
    // signed size and the test would prove nothing.
    QVERIFY(deflated.size() < bytes.size());
    RawHttpServer host([deflated](const RawRequest&) {
        RawReply reply;
        reply.body = deflated;
        reply.contentType = "application/zip";
        reply.headers = {{"Content-Encoding", "deflate"}};
        return reply;
    });
    QVERIFY(host.listen());
    // Size and hash are those of the plain archive, so the download can end ready only if the
    // updater compares the bytes after decoding them.
    MorvikRelease r = w->release(11, bytes);
    r.url = host.url().toString() + u"/files/11.zip"_s;
    r = w->sign(r);
    w->publish(r);
    QVERIFY(w->downloadAndWait());
    QCOMPARE(w->updater().state(), UpdateState::ready(r));
}

// The release host sends the download on to a host that takes the
// connection and then sends nothing: the download fails after the idle
// time-out (here shortened to 300 ms), as it would without the redirect,
// and names the host that went silent.
void MorvikUpdaterStageTest::silenceAfterARedirectTimesOut()
{
    IdleWatch::setLimitForTesting(std::chrono::milliseconds(300));
    // The limit is static and would hold for the tests that follow, so the guard sets it back to 0
    // even when a check fails.
    const auto unlimited = qScopeGuard([] { IdleWatch::setLimitForTesting(std::chrono::milliseconds(0)); });
    RawHttpServer silent([](const RawRequest&) {
        RawReply reply;
        reply.silent = true;
        return reply;
    });
    // Another host of the loopback, reached without a name to resolve.
    QVERIFY(silent.listen(0, QHostAddress(u"127.0.0.2"_s)));
    RawHttpServer front([&](const RawRequest&) {
        RawReply reply;
        reply.status = 302;
        // The port is asked for when a request comes, by which time the silent server is
        // listening. The different host makes the name in the message tell the two servers apart.
        reply.headers = {{"Location", "http://127.0.0.2:" + QByteArray::number(silent.port()) + "/11.zip"}};
        return reply;
    });
    QVERIFY(front.listen());
    MorvikRelease r = w->release(11, w->archive(11).bytes());
    r.url = front.url().toString() + u"/download/11.zip"_s;
    w->publish(w->sign(r));
    QVERIFY(w->downloadAndWait());
    // The host after the redirect is named, not the one in the signed record, and the reason is
    // the idle time-out, not the deadline.
    QCOMPARE(w->updater().state(),
             UpdateState::failed(u"新しい版を取ってこられませんでした（更新の配信元（127.0.0.2:"_s
                                 + QString::number(silent.port()) + u"）から時間内に答えがありませんでした）"_s));
    QCOMPARE(archivesIn(w->tmp()), QStringList());
}

void MorvikUpdaterStageTest::downloadFailuresSayWhatHappened_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("detail");
    // {host}: the host the archive is fetched from.
    QTest::newRow("no connection") << u"refused"_s
                                   << u"更新の配信元（{host}）につながりませんでした。ネットにつながっているか確かめてください"_s;
    // Some of the body does arrive here, so this also covers a connection lost in the middle of an
    // answer.
    QTest::newRow("answer cut short") << u"cut"_s << u"更新の配信元（{host}）からの答えが途中で切れました"_s;
}

void MorvikUpdaterStageTest::downloadFailuresSayWhatHappened()
{
    QFETCH(QString, fault);
    QFETCH(QString, detail);
    const QByteArray bytes = w->archive(11).bytes();
    MorvikRelease r = w->release(11, bytes);
    RawHttpServer cut([bytes](const RawRequest&) {
        RawReply reply;
        // The head announces the full size, which matches the record, so the download is not ended
        // by the length check; then only half the body follows.
        reply.raw = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(bytes.size()) + "\r\n\r\n"
                  + bytes.left(bytes.size() / 2);
        return reply;
    });
    QVERIFY(cut.listen());
    if (fault == "cut"_L1) {
        r.url = cut.url().toString() + u"/files/11.zip"_s;
    } else {
        // Listens only to be given a free port. At the end of this block the server is gone and
        // nothing answers on that port, so the connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        r.url = u"http://127.0.0.1:%1/files/11.zip"_s.arg(closed.serverPort());
    }
    // Taken from the address in the record, so one line serves both rows.
    detail.replace(u"{host}"_s, u"127.0.0.1:"_s + QString::number(QUrl(r.url).port()));
    w->publish(w->sign(r));
    QVERIFY(w->downloadAndWait());
    QCOMPARE(w->updater().state(), UpdateState::failed(u"新しい版を取ってこられませんでした（"_s + detail + u"）"_s));
    QCOMPARE(archivesIn(w->tmp()), QStringList());
}

// Addresses that cannot be fetched from: text that is no URL, a URL without a host, and nothing at
// all.
void MorvikUpdaterStageTest::unusableAddressStaysAvailable_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("not a URL") << u"::nothing::"_s;
    QTest::newRow("no host") << u"file:///tmp/x.zip"_s;
    QTest::newRow("empty") << QString();
}

// The address is put in before signing, so the check accepts the release and offers it. download()
// must then do nothing rather than fail.
void MorvikUpdaterStageTest::unusableAddressStaysAvailable()
{
    QFETCH(QString, url);
    MorvikRelease r = w->release(11, w->archive(11).bytes());
    r.url = url;
    w->publish(w->sign(r));
    QVERIFY(w->checkAndWait());
    QCOMPARE(w->updater().state().kind, Kind::Available);
    // Attached after the check, so it counts only the changes that download() makes.
    QSignalSpy states(&w->updater(), &MorvikUpdater::stateChanged);
    w->updater().download();
    QCOMPARE(states.count(), 0);
    QCOMPARE(w->updater().state().kind, Kind::Available);
}

// No check has been made in this world, so there is no release to fetch, and the call must leave
// the idle state without a signal.
void MorvikUpdaterStageTest::downloadOnlyFromAvailable()
{
    QSignalSpy states(&w->updater(), &MorvikUpdater::stateChanged);
    w->updater().download();
    QCOMPARE(states.count(), 0);
    QCOMPARE(w->updater().state(), UpdateState::idle());
}

// The class with Q_OBJECT stands in this .cpp and not in a header, so the code moc makes for it
// has to be included here, after the class.
TESSALY_TEST_MAIN(MorvikUpdaterStageTest)
#include "MorvikUpdaterStageTest.moc"
