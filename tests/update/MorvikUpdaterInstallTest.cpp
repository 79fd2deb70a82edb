// Installing a staged release through the updater: one waiting script per
// staged release, a restart request that only leaves a note for it, the swap
// once the (stand-in) application process ends, and the cases where nothing
// is installed. A swap that fails (a read-only installed tree, a lock file
// that is a link, a folder or another user's) is told at the next start, in
// the update window and the settings, and its build is not offered or
// fetched again by itself; what a killed swap left is removed at the next
// start.

#include "design/WrapLabel.h"
#include "family/views/MorvikUpdateSettings.h"
#include "family/views/MorvikUpdateView.h"
#include "family/views/MorvikUpdateWindow.h"
#include "support/TestHome.h"
#include "update/ActAsUser.h"
#include "update/SwapProcesses.h"
#include "update/UpdateWorld.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <csignal>

#include <unistd.h>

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

// The build that the installed folder's Info.json names; -1 without one.
qint64 buildIn(const QString& folder)
{
    QFile info(folder + u"/Info.json"_s);
    if (!info.open(QIODevice::ReadOnly))
        return -1;
    return QJsonDocument::fromJson(info.readAll()).object().value(u"CFBundleVersion"_s).toInteger(-1);
}

// What the user is told about a release 1.1.0 (build 11) that could not be
// installed, with the reason in the middle.
QString leftOut(const QString& reason)
{
    return u"新しい版 \u20681.1.0\u2069（11）を入れられませんでした。"_s + reason
         + u"。アプリはいまの版のまま使えます。直したあと「アップデートを確認…」から、もう一度入れられます"_s;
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
    void failedSwapIsToldAtTheNextStart_data();
    void failedSwapIsToldAtTheNextStart();
    void failedInstallStaysInTheOpenWindow_data();
    void failedInstallStaysInTheOpenWindow();
    void automaticChecksLeaveTheFailedBuild_data();
    void automaticChecksLeaveTheFailedBuild();
    void nextStartRemovesWhatAKilledSwapLeft();
    void nextStartLeavesAWaitingSwapAlone();

private:
    bool stage();
    // Puts `fault` in the way of the swap; undone by undoFault().
    bool makeFault(const QString& fault);
    void undoFault();
    // Stages build 11, installs it at quit and lets the stand-in application
    // end; the swap meets `fault`.
    bool failOneSwap(const QString& fault);
    QString lockFile() const { return w->path(u"apps/lib/.tessaly.morvik-lock"_s); }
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

bool MorvikUpdaterInstallTest::makeFault(const QString& fault)
{
    if (fault == "readOnly"_L1)
        return QProcess::execute(u"/bin/chmod"_s, {u"-R"_s, u"a-w"_s, w->application}) == 0;
    // Staging made the lock file; something else stands there now.
    QFile::remove(lockFile());
    if (fault == "lockLink"_L1) {
        UpdateWorld::writeFile(w->path(u"elsewhere"_s), "");
        return QFile::link(w->path(u"elsewhere"_s), lockFile());
    }
    if (fault == "lockFolder"_L1)
        return QDir().mkpath(lockFile());
    if (fault == "lockOtherUser"_L1) {
        UpdateWorld::writeFile(lockFile(), "", 0600);
        return ::chown(QFile::encodeName(lockFile()).constData(), 65534, 65534) == 0;
    }
    return false;
}

void MorvikUpdaterInstallTest::undoFault()
{
    QProcess::execute(u"/bin/chmod"_s, {u"-R"_s, u"u+w"_s, w->application});
    QFile::remove(lockFile());
    QDir(lockFile()).removeRecursively();
}

bool MorvikUpdaterInstallTest::failOneSwap(const QString& fault)
{
    if (!stage() || !makeFault(fault))
        return false;
    w->updater().install(false);
    m_app->kill();
    m_app->waitForFinished();
    return waitUntil([&] { return installScriptFolders(w->tmp()).isEmpty(); }, 15s);
}

void MorvikUpdaterInstallTest::failedSwapIsToldAtTheNextStart_data()
{
    // {app} stands for the installed folder, {lock} for its lock file.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    const QString lock = u"入れ替え用の鍵ファイル {lock}"_s;
    QTest::newRow("read-only installed tree")
        << u"readOnly"_s << u"{app} に書き込めないため、入れ替えられませんでした（書き込む権限がありません）"_s;
    QTest::newRow("lock file is a link") << u"lockLink"_s << lock + u" がリンクになっていて、開けませんでした"_s;
    QTest::newRow("lock file is a folder") << u"lockFolder"_s << lock + u" がフォルダになっていて、開けませんでした"_s;
    QTest::newRow("lock file of another user")
        << u"lockOtherUser"_s << lock + u" がほかのユーザー（uid 65534）のもので、開けませんでした"_s;
}

void MorvikUpdaterInstallTest::failedSwapIsToldAtTheNextStart()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    if (fault == "lockOtherUser"_L1 && !runningAsRoot())
        QSKIP("Only root can give the lock file to another user");
    if ((fault == "readOnly"_L1 || fault == "lockOtherUser"_L1) && !actAsUser())
        QSKIP("Permission bits cannot be made to apply to this process");
    const auto undo = qScopeGuard([this] { undoFault(); });
    QVERIFY(failOneSwap(fault));
    // The old application stays, whole.
    QCOMPARE(buildIn(w->application), qint64(10));
    QVERIFY(QFileInfo(w->application + u"/tessaly"_s).isExecutable());
    const QString message = leftOut(reason.replace(u"{app}"_s, w->application).replace(u"{lock}"_s, lockFile()));

    // The next start says so, in the window that comes up by itself and in
    // the settings.
    w->dropUpdater();
    MorvikUpdater& next = w->updater();
    QSignalSpy windows(&next, &MorvikUpdater::windowRequested);
    {
        MorvikUpdateWindow window(next);
        next.start(u"tessaly"_s);
        QCOMPARE(next.state(), UpdateState::failed(message));
        QCOMPARE(windows.count(), 1);
        QCOMPARE(next.installFailure(), std::optional<QString>(message));
        auto* view = qobject_cast<MorvikUpdateView*>(window.window());
        QVERIFY(view);
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QCOMPARE(view->titleLabel()->text(), u"更新できませんでした"_s);
        QCOMPARE(view->detailLabel()->text(), message);
        QVERIFY(view->detailLabel()->isVisible());
        MorvikUpdateSettings section(next);
        section.show();
        QVERIFY(QTest::qWaitForWindowExposed(&section));
        QVERIFY(section.installFailureLabel()->isVisible());
        QCOMPARE(section.installFailureLabel()->text(), message);

        // Read, and closed; the automatic check finds the same build:
        // neither offered nor fetched.
        QTest::mouseClick(view->closeButton(), Qt::LeftButton);
        QVERIFY(!view->isVisible());
        const qsizetype fetched = w->feed.requests(u"/files/11.zip"_s).size();
        w->clock.advance(20s);
        QVERIFY(waitUntil([&] { return next.lastChecked().has_value(); }));
        QCOMPARE(next.state(), UpdateState::failed(message));
        QCOMPARE(windows.count(), 1);
        QVERIFY(!view->isVisible());
        QCOMPARE(w->feed.requests(u"/files/11.zip"_s).size(), fetched);
    }

    // A later start still says it in the settings, without the window.
    w->dropUpdater();
    MorvikUpdater& later = w->updater();
    QSignalSpy laterWindows(&later, &MorvikUpdater::windowRequested);
    later.start(u"tessaly"_s);
    QCOMPARE(later.state(), UpdateState::failed(message));
    QCOMPARE(laterWindows.count(), 0);
    MorvikUpdateSettings section(later);
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));
    QCOMPARE(section.installFailureLabel()->text(), message);

    // The user's own check offers the build again.
    later.check(true);
    QVERIFY(waitUntil([&] { return later.state().kind != Kind::Checking; }));
    QCOMPARE(later.state().kind, Kind::Available);
    QCOMPARE(later.state().release.build, qint64(11));
    QCOMPARE(laterWindows.count(), 2);
}

void MorvikUpdaterInstallTest::failedInstallStaysInTheOpenWindow_data()
{
    // What the feed answers from the next start on, what the user does with
    // the window, and what the updater says then ({install}: the failed
    // install's message; {feed}: the feed's host).
    QTest::addColumn<QString>("feed");
    QTest::addColumn<bool>("retry"); // "もう一度", else "閉じる"
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("the same build, closed") << u"same"_s << false << int(Kind::Failed) << u"{install}"_s;
    QTest::newRow("nothing published (404), closed") << u"none"_s << false << int(Kind::UpToDate) << QString();
    QTest::newRow("feed unreachable, closed")
        << u"unreachable"_s << false << int(Kind::Failed)
        << u"新しい版を確かめられませんでした（更新の配信元（{feed}）につながりませんでした。ネットにつながっているか確かめてください）"_s;
    QTest::newRow("nothing published (404), checked again") << u"none"_s << true << int(Kind::UpToDate) << QString();
}

void MorvikUpdaterInstallTest::failedInstallStaysInTheOpenWindow()
{
    QFETCH(QString, feed);
    QFETCH(bool, retry);
    QFETCH(int, kind);
    QFETCH(QString, message);
    const auto undo = qScopeGuard([this] { undoFault(); });
    QVERIFY(failOneSwap(u"lockFolder"_s));
    const QString failure
        = leftOut(u"入れ替え用の鍵ファイル "_s + lockFile() + u" がフォルダになっていて、開けませんでした"_s);
    message.replace(u"{install}"_s, failure);
    if (feed == "none"_L1)
        w->feed.withdraw(u"tessaly"_s);
    if (feed == "unreachable"_L1) {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString host = u"127.0.0.1:"_s + QString::number(closed.serverPort());
        w->host.environment.insert(u"MORVIK_UPDATE_FEED"_s, u"http://"_s + host + u"/tessaly/latest.json"_s);
        message.replace(u"{feed}"_s, host);
    }

    // The next start opens the window on the failure.
    w->dropUpdater();
    MorvikUpdater& next = w->updater();
    MorvikUpdateWindow window(next);
    QSignalSpy windows(&next, &MorvikUpdater::windowRequested);
    next.start(u"tessaly"_s);
    auto* view = qobject_cast<MorvikUpdateView*>(window.window());
    QVERIFY(view);
    QVERIFY(QTest::qWaitForWindowExposed(view));
    MorvikUpdateSettings section(next);
    const auto tellsTheFailure = [&] {
        return next.state() == UpdateState::failed(failure) && view->isVisible()
            && view->titleLabel()->text() == u"更新できませんでした"_s && view->detailLabel()->text() == failure;
    };
    QVERIFY(tellsTheFailure());

    // While it is open, the automatic checks (20 s after the start, then
    // six-hourly) do not replace what it says.
    w->clock.advance(20s);
    QTest::qWait(300);
    QVERIFY2(tellsTheFailure(), qPrintable(next.state().text()));
    w->clock.advance(std::chrono::hours(6));
    QTest::qWait(300);
    QVERIFY2(tellsTheFailure(), qPrintable(next.state().text()));
    QCOMPARE(windows.count(), 1);

    // The user's own action moves on: a check of their own, in the window...
    if (retry) {
        QTest::mouseClick(view->retryButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return next.lastChecked().has_value() && next.state().kind != Kind::Checking; }));
        QCOMPARE(int(next.state().kind), kind);
        QVERIFY(view->isVisible());
        QVERIFY(view->titleLabel()->text() != u"更新できませんでした"_s);
    } else {
        // ...or closing it: the next automatic check runs as any other.
        QTest::mouseClick(view->closeButton(), Qt::LeftButton);
        QVERIFY(!view->isVisible());
        w->clock.advance(std::chrono::hours(6));
        QVERIFY(waitUntil([&] { return next.lastChecked().has_value() && next.state().kind != Kind::Checking; }));
        QCOMPARE(int(next.state().kind), kind);
        QCOMPARE(next.state().message, message);
        QVERIFY(!view->isVisible());
        QCOMPARE(windows.count(), 1);
    }
    // The settings say it until the release is in.
    QCOMPARE(next.installFailure(), std::optional<QString>(failure));
    QCOMPARE(section.installFailureLabel()->text(), failure);
}

void MorvikUpdaterInstallTest::automaticChecksLeaveTheFailedBuild_data()
{
    QTest::addColumn<qint64>("published");
    QTest::addColumn<bool>("fetchAtOnce");
    QTest::addColumn<int>("kind");
    QTest::newRow("the same build") << qint64(11) << false << int(Kind::Failed);
    QTest::newRow("the same build, fetched at once when found") << qint64(11) << true << int(Kind::Failed);
    QTest::newRow("a newer build") << qint64(12) << false << int(Kind::Available);
}

void MorvikUpdaterInstallTest::automaticChecksLeaveTheFailedBuild()
{
    QFETCH(qint64, published);
    QFETCH(bool, fetchAtOnce);
    QFETCH(int, kind);
    const auto undo = qScopeGuard([this] { undoFault(); });
    QVERIFY(failOneSwap(u"lockFolder"_s));
    if (published != 11)
        w->publish(w->sign(w->release(published, w->archive(published).bytes())));
    if (fetchAtOnce)
        w->host.environment.insert(u"MORVIK_UPDATE_AUTO"_s, u"1"_s);
    const QString zip = u"/files/"_s + QString::number(published) + u".zip"_s;
    const qsizetype fetched = w->feed.requests(zip).size();

    w->dropUpdater();
    MorvikUpdater& next = w->updater();
    MorvikUpdateWindow window(next);
    next.start(u"tessaly"_s);
    QCOMPARE(next.state().kind, Kind::Failed);
    // The user reads the failure and closes the window.
    auto* view = qobject_cast<MorvikUpdateView*>(window.window());
    QVERIFY(view);
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QTest::mouseClick(view->closeButton(), Qt::LeftButton);
    QSignalSpy windows(&next, &MorvikUpdater::windowRequested);
    w->clock.advance(20s);
    QVERIFY(waitUntil([&] { return next.lastChecked().has_value(); }));
    QCOMPARE(int(next.state().kind), kind);
    QCOMPARE(windows.count(), kind == int(Kind::Available) ? 1 : 0);
    QTest::qWait(200);
    QCOMPARE(w->feed.requests(zip).size(), fetched);
}

void MorvikUpdaterInstallTest::nextStartRemovesWhatAKilledSwapLeft()
{
    QVERIFY(stage());
    const QString stageFolder = QFileInfo(*w->updater().staged()).absolutePath();
    // The swap stops itself once it has exchanged the folders...
    qputenv("TESSALY_SWAP_STOP_AT", "exchanged");
    w->updater().install(false);
    qunsetenv("TESSALY_SWAP_STOP_AT");
    m_app->kill();
    m_app->waitForFinished();
    qint64 swap = 0;
    QVERIFY(waitUntil([&] { return (swap = stoppedSwap(w->application)) != 0; }, 15s));
    // ...and is killed there with its script, as a shutdown would.
    const qint64 script = processState(swap).second;
    if (script > 1)
        ::kill(pid_t(script), SIGKILL);
    ::kill(pid_t(swap), SIGKILL);
    QVERIFY(waitUntil([&] { return processEnded(swap); }));
    // The new application is in place; the old one, whole, in the stage
    // folder; the script's folder in the temporary folder.
    QCOMPARE(buildIn(w->application), qint64(11));
    QCOMPARE(buildIn(stageFolder + u"/tessaly"_s), qint64(10));
    QCOMPARE(installScriptFolders(w->tmp()).size(), 1);

    // The next start, of the new version, removes both.
    w->dropUpdater();
    w->setRunningBuild(11);
    w->updater().start(u"tessaly"_s);
    QVERIFY(waitUntil([&] {
        return stagesIn(w->path(u"apps/lib"_s)).isEmpty() && installScriptFolders(w->tmp()).isEmpty();
    }));
    QCOMPARE(buildIn(w->application), qint64(11));
    QCOMPARE(w->updater().state(), UpdateState::idle());
}

void MorvikUpdaterInstallTest::nextStartLeavesAWaitingSwapAlone()
{
    QVERIFY(stage());
    const QString stageFolder = QFileInfo(*w->updater().staged()).absolutePath();
    w->updater().install(false);
    QCOMPARE(installScriptFolders(w->tmp()).size(), 1);
    const QString script = w->tmp() + u'/' + installScriptFolders(w->tmp()).front() + u"/morvik-install-tessaly.sh"_s;
    QVERIFY(waitUntil([&] { return !shellsRunning(script).isEmpty(); }));
    // A start while the script still waits for the application to end.
    w->dropUpdater();
    w->updater().start(u"tessaly"_s);
    QTest::qWait(500);
    QVERIFY(QFileInfo::exists(stageFolder));
    QCOMPARE(installScriptFolders(w->tmp()).size(), 1);
    // The application ends: the release goes in as it should.
    m_app->kill();
    m_app->waitForFinished();
    QVERIFY(waitUntil([&] { return installScriptFolders(w->tmp()).isEmpty(); }, 15s));
    QCOMPARE(buildIn(w->application), qint64(11));
}

TESSALY_TEST_MAIN(MorvikUpdaterInstallTest)
#include "MorvikUpdaterInstallTest.moc"
