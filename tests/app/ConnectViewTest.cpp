// The connect screen while the Google sign-in waits for the browser, and
// what it offers when there is no browser to hand Google's page to.

#include "app/ConnectView.h"
#include "design/ProblemBanner.h"
#include "design/WrapLabel.h"
#include "fakes/FakeBrowser.h"
#include "google/GoogleAuth.h"
#include "google/LoopbackReceiver.h"
#include "model/ModelTestBed.h"
#include "platform/AppInfo.h"
#include "platform/Pasteboard.h"
#include "support/OpenedUrls.h"
#include "support/StandInXdgOpen.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

class ConnectViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withABrowserTheUrlIsOfferedBesideTheWait();
    void withoutABrowserTheUrlIsOfferedToCopy();
    void openerThatFailsAfterStartingIsReportedAtOnce();
    void signInFinishesInABrowserStartedByHand();
    void listeningFailureShowsTheReceiversMessage();
    void notConfiguredNamesTheFileAndOpensTheGuide();
};

void ConnectViewTest::withABrowserTheUrlIsOfferedBesideTheWait()
{
    ModelTestBed bed(ModelTestBed::Start::SignedOut);
    bed.makeModel();
    FakeBrowser browser;
    ConnectView view(*bed.model);
    view.resize(900, 600);
    view.show();
    view.connectButton()->click();
    QVERIFY(browser.waitForOpened());
    QVERIFY(waitUntil([&] { return view.urlField() != nullptr; }));
    QVERIFY(view.cancelButton());
    QCOMPARE(view.waitingLabel()->text(), u"ブラウザで Google にログインしてください"_s);
    QVERIFY(!view.noBrowserLabel());
    // The opener may say it handed the page over while no browser appears:
    // the page is there to open by hand all the same.
    QTRY_VERIFY(view.urlField()->isVisible());
    QVERIFY(view.urlField()->isReadOnly());
    QCOMPARE(QUrl(view.urlField()->text()), browser.lastOpened());
    QTRY_VERIFY(view.copyUrlButton()->isVisible());
    view.copyUrlButton()->click();
    QCOMPARE(QUrl(Pasteboard::text()), browser.lastOpened());
    view.cancelButton()->click();
    QVERIFY(waitUntil([&] { return bed.model->phase() == CalendarModel::Phase::SignedOut; }));
    QVERIFY(!view.urlField());
}

void ConnectViewTest::withoutABrowserTheUrlIsOfferedToCopy()
{
    ModelTestBed bed(ModelTestBed::Start::SignedOut);
    bed.makeModel();
    FakeBrowser browser;
    browser.available = false;
    ConnectView view(*bed.model);
    view.resize(900, 600);
    view.show();
    view.connectButton()->click();
    QVERIFY(browser.waitForOpened());
    QVERIFY(waitUntil([&] { return view.urlField() != nullptr; }));

    // It says so, instead of waiting for a browser that never opens.
    QCOMPARE(view.noBrowserLabel()->text(),
             u"ブラウザを開けませんでした。下の URL をコピーしてブラウザで開き、Google にログインしてください。"
             u"TESSALY はこのまま待っています。"_s);
    QLineEdit* field = view.urlField();
    QTRY_VERIFY(view.noBrowserLabel()->isVisible());
    QTRY_VERIFY(field->isVisible());
    QTRY_VERIFY(view.copyUrlButton()->isVisible());
    QVERIFY(field->isReadOnly());
    QCOMPARE(QUrl(field->text()), browser.lastOpened());

    Pasteboard::setText(u"something else"_s);
    view.copyUrlButton()->click();
    QCOMPARE(QUrl(Pasteboard::text()), browser.lastOpened());
    QCOMPARE(view.copyUrlButton()->text(), u"コピーしました"_s);

    // Giving up still works from here.
    QVERIFY(view.cancelButton());
    view.cancelButton()->click();
    QVERIFY(waitUntil([&] { return bed.model->phase() == CalendarModel::Phase::SignedOut; }));
    QVERIFY(!view.urlField());
    QVERIFY(!bed.model->problem());
}

void ConnectViewTest::openerThatFailsAfterStartingIsReportedAtOnce()
{
    ModelTestBed bed(ModelTestBed::Start::SignedOut);
    bed.makeModel();
    // The desktop's own opener, with an xdg-open that finds no browser.
    StandInXdgOpen xdgOpen(3);
    ConnectView view(*bed.model);
    view.resize(900, 600);
    view.show();
    view.connectButton()->click();
    QVERIFY(waitUntil([&] { return view.noBrowserLabel() != nullptr; }));
    QCOMPARE(view.noBrowserLabel()->text(),
             u"ブラウザを開けませんでした。下の URL をコピーしてブラウザで開き、Google にログインしてください。"
             u"TESSALY はこのまま待っています。"_s);
    QVERIFY(!view.waitingLabel());
    QCOMPARE(xdgOpen.opened().size(), 1);
    QCOMPARE(QUrl(view.urlField()->text()), xdgOpen.opened().value(0));
    QTRY_VERIFY(view.copyUrlButton()->isVisible());

    // The sign-in still ends in a browser started by hand.
    FakeBrowser hand;
    const auto visit = test::await(hand.visit(QUrl(view.urlField()->text())));
    QCOMPARE(visit.status, 200);
    QVERIFY(waitUntil([&] { return bed.model->phase() == CalendarModel::Phase::Ready; }));
    bed.settle();
}

void ConnectViewTest::signInFinishesInABrowserStartedByHand()
{
    ModelTestBed bed(ModelTestBed::Start::SignedOut);
    bed.makeModel();
    FakeBrowser browser;
    browser.available = false;
    ConnectView view(*bed.model);
    view.show();
    view.connectButton()->click();
    QVERIFY(waitUntil([&] { return view.urlField() != nullptr; }));

    // The user pastes the URL into a browser of their own.
    const auto visit = test::await(browser.visit(QUrl(view.urlField()->text())));
    QCOMPARE(visit.status, 200);
    QCOMPARE(visit.body, LoopbackReceiver::returnPage());
    QVERIFY(waitUntil([&] { return bed.model->phase() == CalendarModel::Phase::Ready; }));
    bed.settle();
}

void ConnectViewTest::listeningFailureShowsTheReceiversMessage()
{
    ModelTestBed bed(ModelTestBed::Start::SignedOut);
    bed.makeModel();
    FakeBrowser browser;
    ConnectView view(*bed.model);
    view.show();
    // The receiver cannot open its port: another program holds it.
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost));
    qputenv("TESSALY_GOOGLE_LOOPBACK_PORT", QByteArray::number(holder.serverPort()));
    const auto restore = qScopeGuard([] { qunsetenv("TESSALY_GOOGLE_LOOPBACK_PORT"); });
    view.connectButton()->click();
    QVERIFY(waitUntil([&] { return view.problemBanner() != nullptr; }));
    QCOMPARE(bed.model->phase(), CalendarModel::Phase::SignedOut);
    // The receiver's own words reach the banner, not a general message.
    const QString message = view.problemBanner()->problem().message;
    QCOMPARE(message, u"ブラウザからの戻りを受け取る準備ができませんでした（127.0.0.1:"_s
                          + QString::number(holder.serverPort()) + u" はほかのプログラムが使っています）。"_s);
    QVERIFY(browser.opened().isEmpty());
}

void ConnectViewTest::notConfiguredNamesTheFileAndOpensTheGuide()
{
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    QTemporaryDir source;
    const QString clientFile = source.filePath(u"google-oauth.local.json"_s);
    const QString guide = source.filePath(u"docs/google-setup.md"_s);
    QVERIFY(QDir().mkpath(source.filePath(u"docs"_s)));
    QFile guideFile(guide);
    QVERIFY(guideFile.open(QIODevice::WriteOnly));
    guideFile.write("# Google の設定\n");
    guideFile.close();
    AppInfo::setForTesting({{u"TessalyGoogleClientFile"_s, clientFile}, {u"TessalyGoogleSetupGuide"_s, guide}});
    bed.makeModel();
    QCOMPARE(bed.model->phase(), CalendarModel::Phase::NotConfigured);
    ConnectView view(*bed.model);
    view.resize(900, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QCOMPARE(view.notConfiguredLabel()->text(),
             u"Google の設定ファイル（google-oauth.local.json）が見つかりません。docs/google-setup.md の手順で作ってください。"_s);
    // The full path where the file goes.
    QVERIFY(view.clientFileLabel() && view.clientFileLabel()->isVisible());
    QVERIFY(view.clientFileLabel()->text().contains(clientFile));
    QCOMPARE(view.clientFileLabel()->textFormat(), Qt::PlainText);

    // The guide opens with the desktop's program for it.
    QVERIFY(view.guideButton() && view.guideButton()->isVisible());
    QCOMPARE(view.guideButton()->text(), u"設定の手順を開く"_s);
    {
        OpenedUrls opened;
        QTest::mouseClick(view.guideButton(), Qt::LeftButton);
        QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(guide)});
    }
    QVERIFY(!view.guideFailedLabel()->isVisible());
    // When no program takes it, that is said with the path.
    StandInXdgOpen xdgOpen(3);
    QTest::mouseClick(view.guideButton(), Qt::LeftButton);
    QTRY_VERIFY(view.guideFailedLabel()->isVisible());
    QCOMPARE(view.guideFailedLabel()->text(), u"手順を開けませんでした。"_s + guide + u" をテキストエディタで開いてください。"_s);
    QCOMPARE(xdgOpen.opened(), QList<QUrl>{QUrl::fromLocalFile(guide)});

    // Without the guide there is no button that leads nowhere.
    QVERIFY(QFile::remove(guide));
    ConnectView without(*bed.model);
    QVERIFY(!without.guideButton());
    QVERIFY(without.clientFileLabel());
}

TESSALY_TEST_MAIN(ConnectViewTest)
#include "ConnectViewTest.moc"
