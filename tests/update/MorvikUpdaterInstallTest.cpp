// Installing a staged release through the updater: one waiting script per
// staged release, a restart request that only leaves a note for it, the swap
// once the (stand-in) application process ends, and the cases where nothing
// is installed.

#include "support/TestHome.h"
#include "update/UpdateWorld.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
using Kind = UpdateState::Kind;

QStringList installScriptFolders(const QString& tmp)
{
    return QDir(tmp).entryList({u"morvik-install-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot);
}
} // namespace

class MorvikUpdaterInstallTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void installSwapsAfterTheApplicationEnds();
    void installOutsideReadyDoesNothing();
    void buildTreeIsNeverSwapped();
    void scriptThatCannotBeWrittenFails();
    void folderThatIsNoLongerAnInstallIsNotSwapped();
    void missingSwapProgramFails();

private:
    bool stage();
    std::unique_ptr<UpdateWorld> w;
    std::unique_ptr<QProcess> m_app;
};

void MorvikUpdaterInstallTest::init()
{
    w = std::make_unique<UpdateWorld>();
    QVERIFY(w->listening);
    // The running application, as far as the script can tell.
    m_app = std::make_unique<QProcess>();
    m_app->start(u"/bin/sleep"_s, {u"60"_s});
    QVERIFY(m_app->waitForStarted());
    w->host.pid = m_app->processId();
}

void MorvikUpdaterInstallTest::cleanup()
{
    m_app->kill();
    m_app->waitForFinished();
    m_app.reset();
    // Let a waiting script finish before its trees go.
    QVERIFY(waitUntil([&] { return installScriptFolders(w->tmp()).isEmpty(); }, 15s));
    w.reset();
}

bool MorvikUpdaterInstallTest::stage()
{
    const QByteArray exe = "#!/bin/sh\nprintf started > \"" + QFile::encodeName(w->path(u"started"_s)) + "\"\n";
    w->publish(w->sign(w->release(11, w->archive(11, exe).bytes())));
    return w->downloadAndWait() && w->updater().state().kind == Kind::Ready;
}

void MorvikUpdaterInstallTest::installSwapsAfterTheApplicationEnds()
{
    QVERIFY(stage());
    QSignalSpy quits(&w->updater(), &MorvikUpdater::quitRequested);
    QSignalSpy closes(&w->updater(), &MorvikUpdater::windowCloseRequested);
    w->updater().install(false);
    QCOMPARE(quits.count(), 0);
    QCOMPARE(closes.count(), 1);
    QCOMPARE(w->updater().state().kind, Kind::Ready);
    QVERIFY(w->updater().staged().has_value());
    QCOMPARE(installScriptFolders(w->tmp()).size(), 1);

    // Asked again, with a restart: no second script, only the note.
    w->updater().install(false);
    w->updater().install(true);
    QCOMPARE(installScriptFolders(w->tmp()).size(), 1);
    QCOMPARE(quits.count(), 1);
    QCOMPARE(closes.count(), 3);

    // The application quits: the new folder takes the old one's place and
    // is started again.
    QTest::qWait(700);
    QVERIFY(!QFileInfo::exists(w->path(u"started"_s)));
    m_app->kill();
    m_app->waitForFinished();
    QVERIFY(waitUntil([&] { return installScriptFolders(w->tmp()).isEmpty(); }, 15s));
    QFile info(w->application + u"/Info.json"_s);
    QVERIFY(info.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(info.readAll()).object().value(u"CFBundleVersion"_s).toInt(), 11);
    QVERIFY(!QFileInfo::exists(w->application + u".morvik-old"_s));
    QVERIFY(!QFileInfo::exists(w->path(u"apps/lib/.morvik-update-tessaly-11"_s)));
    QVERIFY(waitUntil([&] { return QFileInfo::exists(w->path(u"started"_s)); }));
}

void MorvikUpdaterInstallTest::installOutsideReadyDoesNothing()
{
    QSignalSpy quits(&w->updater(), &MorvikUpdater::quitRequested);
    QSignalSpy closes(&w->updater(), &MorvikUpdater::windowCloseRequested);
    w->updater().install(true);
    w->publish(w->sign(w->release(11, w->archive(11).bytes())));
    QVERIFY(w->checkAndWait());
    QCOMPARE(w->updater().state().kind, Kind::Available);
    w->updater().install(true);
    QCOMPARE(quits.count(), 0);
    QCOMPARE(closes.count(), 0);
    QCOMPARE(installScriptFolders(w->tmp()), QStringList());
}

void MorvikUpdaterInstallTest::buildTreeIsNeverSwapped()
{
    const QString tree = w->path(u"src/.build/bin"_s);
    QVERIFY(QDir().mkpath(tree));
    UpdateWorld::writeFile(tree + u"/tessaly"_s, "#!/bin/sh\n", 0755);
    w->host.application = tree;
    QVERIFY(stage());
    QSignalSpy quits(&w->updater(), &MorvikUpdater::quitRequested);
    QTest::ignoreMessage(QtInfoMsg, qPrintable(u"MorvikUpdater: not swapped: 開発用のビルド（"_s + tree
                                               + u"）なので、新しい版と入れ替えられません"_s));
    w->updater().install(true);
    QCOMPARE(quits.count(), 0);
    QCOMPARE(installScriptFolders(w->tmp()), QStringList());
    QCOMPARE(w->updater().state().kind, Kind::Ready);
}

void MorvikUpdaterInstallTest::scriptThatCannotBeWrittenFails()
{
    QVERIFY(stage());
    const QByteArray tmp = qgetenv("TMPDIR");
    UpdateWorld::writeFile(w->path(u"notAFolder"_s), "x");
    qputenv("TMPDIR", QFile::encodeName(w->path(u"notAFolder"_s)));
    QSignalSpy quits(&w->updater(), &MorvikUpdater::quitRequested);
    w->updater().install(true);
    qputenv("TMPDIR", tmp);
    QCOMPARE(quits.count(), 0);
    QCOMPARE(w->updater().state(),
             UpdateState::failed(u"新しい版を入れ替える準備ができませんでした。アプリはこのまま使えます"_s));
    QCOMPARE(installScriptFolders(w->tmp()), QStringList());
    // The installed folder stays as it was.
    QCOMPARE(QFile(w->application + u"/tessaly"_s).size(), qint64(10));
}

void MorvikUpdaterInstallTest::folderThatIsNoLongerAnInstallIsNotSwapped()
{
    QVERIFY(stage());
    // Between staging and installing the folder stopped being an installed
    // application (its Info.json went).
    QVERIFY(QFile::remove(w->application + u"/Info.json"_s));
    const QString why = w->application
                      + u" は入れたときの形（tessaly という名前で、このアプリの Info.json があるフォルダ）ではないため、新しい版と入れ替えられません"_s;
    QCOMPARE(w->updater().swapRefusal(), std::optional<QString>(why));
    QSignalSpy quits(&w->updater(), &MorvikUpdater::quitRequested);
    QTest::ignoreMessage(QtInfoMsg, qPrintable(u"MorvikUpdater: not swapped: "_s + why));
    w->updater().install(true);
    QCOMPARE(quits.count(), 0);
    QCOMPARE(installScriptFolders(w->tmp()), QStringList());
    QCOMPARE(QFile(w->application + u"/tessaly"_s).size(), qint64(10));
}

void MorvikUpdaterInstallTest::missingSwapProgramFails()
{
    w->host.swapTool = w->path(u"nowhere/tessaly-swap"_s);
    QVERIFY(stage());
    QSignalSpy quits(&w->updater(), &MorvikUpdater::quitRequested);
    w->updater().install(true);
    QCOMPARE(quits.count(), 0);
    QCOMPARE(w->updater().state(),
             UpdateState::failed(u"新しい版を入れ替える準備ができませんでした。アプリはこのまま使えます"_s));
    QCOMPARE(installScriptFolders(w->tmp()), QStringList());
}

TESSALY_TEST_MAIN(MorvikUpdaterInstallTest)
#include "MorvikUpdaterInstallTest.moc"
