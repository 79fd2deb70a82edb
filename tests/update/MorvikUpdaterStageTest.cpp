// Download, verification and staging of a release against the fake update
// feed: a sound archive ends staged beside the application folder; every
// failure names its reason, leaves no stage folder and no archive behind,
// and nothing of an unsafe archive lands outside the stage folder.

#include "support/TestHome.h"
#include "update/UpdateWorld.h"

#include <QApplication>
#include <QDirIterator>
#include <QSignalSpy>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {
using Kind = UpdateState::Kind;
const QString tampered
    = u"取ってきたファイルが、知らせの中身と違います（途中で壊れたか、すり替えられています）。入れ替えません"_s;
const QString unpackFailed = u"新しい版を広げられませんでした"_s;
const QString otherApp = u"新しい版が、別のアプリでした。入れ替えません"_s;
const QString otherBuild = u"新しい版の番号が知らせと違います。入れ替えません"_s;
const QString badExecutable = u"新しい版の署名が、いまのアプリと違います。入れ替えません"_s;
const QString notFetched = u"新しい版を取ってこられませんでした（ネットにつながっているか確かめてください）"_s;

QStringList archivesIn(const QString& folder)
{
    return QDir(folder).entryList({u"morvik-update-*"_s}, QDir::AllEntries | QDir::Hidden);
}
} // namespace

class MorvikUpdaterStageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void soundArchiveIsStaged();
    void staleStageFolderIsReplaced();
    void linkAtTheStagePathIsRemovedNotFollowed();
    void progressIsReported();
    void failures_data();
    void failures();
    void unwritableFolderIsNotUpdatable();
    void unusableAddressStaysAvailable_data();
    void unusableAddressStaysAvailable();
    void downloadOnlyFromAvailable();

private:
    std::unique_ptr<UpdateWorld> w;
};

void MorvikUpdaterStageTest::init()
{
    w = std::make_unique<UpdateWorld>();
    QVERIFY(w->listening);
}

void MorvikUpdaterStageTest::cleanup()
{
    w.reset();
}

void MorvikUpdaterStageTest::soundArchiveIsStaged()
{
    const MorvikRelease r = w->sign(w->release(11, w->archive(11, "#!/bin/sh\necho new\n").bytes()));
    w->publish(r);
    QVERIFY(w->downloadAndWait());
    QCOMPARE(w->updater().state(), UpdateState::ready(r));
    const QString stage = w->path(u"apps/lib/.morvik-update-tessaly-11"_s);
    QCOMPARE(w->updater().staged(), std::optional<QString>(stage + u"/tessaly"_s));
    QFile exe(stage + u"/tessaly/tessaly"_s);
    QVERIFY(exe.open(QIODevice::ReadOnly));
    QCOMPARE(exe.readAll(), QByteArray("#!/bin/sh\necho new\n"));
    QVERIFY(QFileInfo(stage + u"/tessaly/Info.json"_s).isFile());
    QCOMPARE(archivesIn(w->tmp()), QStringList());
    // The installed folder is untouched until the swap.
    QCOMPARE(QFile(w->application + u"/tessaly"_s).size(), qint64(10));
}

void MorvikUpdaterStageTest::staleStageFolderIsReplaced()
{
    const QString stage = w->path(u"apps/lib/.morvik-update-tessaly-11"_s);
    QVERIFY(QDir().mkpath(stage + u"/old/deep"_s));
    UpdateWorld::writeFile(stage + u"/old/deep/left.txt"_s, "left over");
    w->publish(w->sign(w->release(11, w->archive(11).bytes())));
    QVERIFY(w->downloadAndWait());
    QCOMPARE(w->updater().state().kind, Kind::Ready);
    QCOMPARE(QDir(stage).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"tessaly"_s});
}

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
    QVERIFY(!QFileInfo(stage).isSymLink());
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"keep.txt"_s});
}

void MorvikUpdaterStageTest::progressIsReported()
{
    ZipWriter zip = w->archive(11);
    zip.addFile(u"tessaly/data.bin"_s, QByteArray(3 * 1024 * 1024, 'x'));
    w->publish(w->sign(w->release(11, zip.bytes())));
    QList<double> fractions;
    connect(&w->updater(), &MorvikUpdater::stateChanged, this, [&] {
        if (w->updater().state().kind == Kind::Downloading)
            fractions.append(w->updater().state().progress);
    });
    QVERIFY(w->downloadAndWait());
    QCOMPARE(w->updater().state().kind, Kind::Ready);
    QVERIFY(fractions.size() >= 2);
    QCOMPARE(fractions.first(), 0.0);
    QCOMPARE(fractions.last(), 1.0);
    QVERIFY(std::is_sorted(fractions.begin(), fractions.end()));
}

void MorvikUpdaterStageTest::failures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("one byte more than signed") << u"size+1"_s << tampered;
    QTest::newRow("size 0") << u"size0"_s << tampered;
    QTest::newRow("served longer than signed") << u"longer"_s << tampered;
    QTest::newRow("served shorter than signed") << u"shorter"_s << tampered;
    QTest::newRow("hash in upper case") << u"upper"_s << tampered;
    QTest::newRow("hash of other bytes") << u"otherHash"_s << tampered;
    QTest::newRow("archive missing on the host") << u"404"_s << notFetched;
    QTest::newRow("host fails") << u"500"_s << notFetched;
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
}

void MorvikUpdaterStageTest::failures()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    const QString outside = w->path(u"apps/escaped"_s);
    ZipWriter zip = w->archive(11);
    if (fault == "flat"_L1) {
        zip = ZipWriter();
        zip.addFile(u"Info.json"_s, UpdateWorld::info(11));
        zip.addFile(u"tessaly"_s, "#!/bin/sh\n", 0755);
    } else if (fault == "twoFolders"_L1) {
        zip.addFolder(u"extra"_s);
    } else if (fault == "noInfo"_L1 || fault == "badInfo"_L1 || fault == "otherId"_L1 || fault == "otherBuild"_L1
               || fault == "noBuild"_L1 || fault == "hugeBuild"_L1 || fault == "noExe"_L1 || fault == "exeMode"_L1 || fault == "exeFolder"_L1) {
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
        zip.addFile(u"tessaly/out/escaped"_s, "x");
    }
    QByteArray bytes = fault == "notZip"_L1 ? QByteArray("this is not a zip archive") : zip.bytes();
    MorvikRelease r = w->release(11, bytes);
    if (fault == "size+1"_L1)
        r.size += 1;
    if (fault == "size0"_L1)
        r.size = 0;
    if (fault == "upper"_L1)
        r.sha256 = r.sha256.toUpper();
    if (fault == "otherHash"_L1)
        r.sha256 = QString::fromLatin1(QCryptographicHash::hash("other", QCryptographicHash::Sha256).toHex());
    if (fault == "longer"_L1)
        w->feed.putFile(u"11.zip"_s, bytes + QByteArray(64 * 1024, 'z'));
    if (fault == "shorter"_L1)
        w->feed.putFile(u"11.zip"_s, bytes.left(bytes.size() - 1));
    if (fault == "404"_L1)
        r.url = w->feed.url(u"/files/missing.zip"_s).toString();
    if (fault == "500"_L1)
        w->feed.script(u"/files/11.zip"_s, {.status = 500});
    w->publish(w->sign(r));
    QVERIFY(w->checkAndWait());
    QCOMPARE(w->updater().state().kind, Kind::Available);
    if (fault == "runningMovedOn"_L1)
        w->setRunningBuild(11);
    if (fault == "runningUnreadable"_L1)
        w->setRunningBuild(std::nullopt);
    w->updater().download();
    QCOMPARE(w->updater().state().kind, Kind::Downloading);
    QVERIFY(waitUntil([&] { return w->updater().state().kind != Kind::Downloading; }));

    QCOMPARE(w->updater().state(), UpdateState::failed(message));
    QCOMPARE(w->updater().staged(), std::optional<QString>());
    QVERIFY(!QFileInfo::exists(w->path(u"apps/lib/.morvik-update-tessaly-11"_s)));
    QCOMPARE(archivesIn(w->tmp()), QStringList());
    QVERIFY(!QFileInfo::exists(outside));
    QVERIFY(!QFileInfo::exists(w->path(u"escaped"_s)));
    QVERIFY(!QFileInfo::exists(w->path(u"apps/lib/escaped"_s)));
    QCOMPARE(QDir(w->path(u"apps/lib"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"tessaly"_s});
}

void MorvikUpdaterStageTest::unwritableFolderIsNotUpdatable()
{
    // The application folder's parent cannot take a folder (it is a file),
    // as when the application lies in a folder the user cannot write.
    const QString blocker = w->path(u"blocker"_s);
    UpdateWorld::writeFile(blocker, "a file");
    w->host.application = blocker + u"/tessaly"_s;
    w->publish(w->sign(w->release(11, w->archive(11).bytes())));
    QVERIFY(w->downloadAndWait());
    QCOMPARE(w->updater().state(),
             UpdateState::failed(blocker + u" に書き込めないため、入れ替えられません。アプリケーションフォルダに入れた本人のアカウントで開いてください"_s));
    QCOMPARE(archivesIn(w->tmp()), QStringList());
}

void MorvikUpdaterStageTest::unusableAddressStaysAvailable_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("not a URL") << u"::nothing::"_s;
    QTest::newRow("no host") << u"file:///tmp/x.zip"_s;
    QTest::newRow("empty") << QString();
}

void MorvikUpdaterStageTest::unusableAddressStaysAvailable()
{
    QFETCH(QString, url);
    MorvikRelease r = w->release(11, w->archive(11).bytes());
    r.url = url;
    w->publish(w->sign(r));
    QVERIFY(w->checkAndWait());
    QCOMPARE(w->updater().state().kind, Kind::Available);
    QSignalSpy states(&w->updater(), &MorvikUpdater::stateChanged);
    w->updater().download();
    QCOMPARE(states.count(), 0);
    QCOMPARE(w->updater().state().kind, Kind::Available);
}

void MorvikUpdaterStageTest::downloadOnlyFromAvailable()
{
    QSignalSpy states(&w->updater(), &MorvikUpdater::stateChanged);
    w->updater().download();
    QCOMPARE(states.count(), 0);
    QCOMPARE(w->updater().state(), UpdateState::idle());
}

TESSALY_TEST_MAIN(MorvikUpdaterStageTest)
#include "MorvikUpdaterStageTest.moc"
