// The device-code panel of the GitHub sign-in against the fake GitHub: the
// waiting row until the code arrives, then the code and its buttons, which
// open GitHub's page, copy the code again and give up.

#include "app/GitHubPrompt.h"
#include "design/OrbanaAppearance.h"
#include "github/GitHubModel.h"
#include "github/GitHubModelHarness.h"
#include "github_ui/WaitingForCode.h"
#include "platform/Pasteboard.h"
#include "platform/UrlOpener.h"
#include "support/Await.h"
#include "support/OpenedUrls.h"
#include "support/StandInXdgOpen.h"
#include "support/TestHome.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

class WaitingForCodeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    void init() { QVERIFY(h.start()); }
    void cleanup()
    {
        h.stop();
    }

    void waitsThenShowsTheCodeAndItsButtons();
    void cancelGivesUpTheSignIn();
    void pageIsOfferedAndAFailedOpenerSaysSo();
    void promptShowsThePanelWhileWaiting();
    void codeFollowsTheAppearance();

private:
    GitHubModelHarness h;
};

void WaitingForCodeTest::waitsThenShowsTheCodeAndItsButtons()
{
    // GitHub is slow to hand out the code.
    h.fake->delayMs = 400;
    auto m = h.model();
    WaitingForCode panel(*m);
    panel.show();
    m->connect();
    QVERIFY(panel.waitingRow());
    QVERIFY(!panel.codeLabel());
    QVERIFY(!panel.openButton());

    QVERIFY(waitUntil([&] { return m->deviceCode().has_value(); }));
    h.fake->delayMs = 0;
    QVERIFY(!panel.waitingRow());
    QVERIFY(panel.codeLabel());
    QCOMPARE(panel.codeLabel()->text(), h.fake->userCode);
    QCOMPARE(panel.codeLabel()->textFormat(), Qt::PlainText);

    OpenedUrls opened;
    panel.openButton()->click();
    QCOMPARE(opened.urls, QList<QUrl>{QUrl(m->deviceCode()->verification_uri)});

    Pasteboard::setText(u"something else"_s);
    panel.copyButton()->click();
    QCOMPARE(Pasteboard::text(), h.fake->userCode);
    m->cancelConnect();
}

void WaitingForCodeTest::pageIsOfferedAndAFailedOpenerSaysSo()
{
    auto m = h.model();
    WaitingForCode panel(*m);
    panel.show();
    m->connect();
    QVERIFY(waitUntil([&] { return panel.codeLabel() != nullptr; }));
    const QUrl page(m->deviceCode()->verification_uri);

    // The page's address is there to open by hand before anything failed.
    QVERIFY(panel.urlField());
    QTRY_VERIFY(panel.urlField()->isVisible());
    QVERIFY(panel.urlField()->isReadOnly());
    QCOMPARE(QUrl(panel.urlField()->text()), page);
    QVERIFY(!panel.noBrowserNote());
    panel.copyUrlButton()->click();
    QCOMPARE(QUrl(Pasteboard::text()), page);

    // xdg-open finds no browser: it starts, then exits with 3.
    StandInXdgOpen xdgOpen(3);
    panel.openButton()->click();
    QVERIFY(waitUntil([&] { return panel.noBrowserNote() != nullptr; }));
    QTRY_VERIFY(panel.noBrowserNote()->isVisible());
    QCOMPARE(xdgOpen.opened(), QList<QUrl>{page});
    m->cancelConnect();
    QVERIFY(waitUntil([&] { return m->phase() == GitHubModel::Phase::SignedOut; }));
    QVERIFY(!panel.noBrowserNote());
    QVERIFY(!m->verificationPageFailed());
}

void WaitingForCodeTest::cancelGivesUpTheSignIn()
{
    auto m = h.model();
    WaitingForCode panel(*m);
    panel.show();
    m->connect();
    QVERIFY(waitUntil([&] { return panel.cancelButton() != nullptr; }));
    panel.cancelButton()->click();
    QVERIFY(waitUntil([&] { return m->phase() == GitHubModel::Phase::SignedOut; }));
    QVERIFY(!m->deviceCode());
    QVERIFY(panel.waitingRow()); // back to its first face, should it be shown again
}

void WaitingForCodeTest::promptShowsThePanelWhileWaiting()
{
    auto m = h.model();
    GitHubPrompt prompt(*m, [](GitHubModel& github) { return new WaitingForCode(github); });
    prompt.show();
    QVERIFY(!prompt.findChild<WaitingForCode*>());
    prompt.connectButton()->click();
    QVERIFY(waitUntil([&] {
        auto* panel = prompt.findChild<WaitingForCode*>();
        return panel && panel->isVisible() && panel->codeLabel();
    }));
    QVERIFY(!prompt.connectButton());
    m->cancelConnect();
    QVERIFY(waitUntil([&] { return prompt.connectButton() != nullptr; }));
}

void WaitingForCodeTest::codeFollowsTheAppearance()
{
    auto m = h.model();
    WaitingForCode panel(*m);
    panel.show();
    m->connect();
    QVERIFY(waitUntil([&] { return panel.codeLabel() != nullptr; }));
    // The code is drawn in the main text colour of the appearance shown:
    // near-black in the light one, white in the dark one, after a switch too.
    const auto ink = [&] {
        QLabel* code = panel.codeLabel();
        QImage image(code->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        code->render(&image, {}, {}, QWidget::DrawChildren);
        // The most opaque pixel of the glyphs.
        QColor strongest(Qt::transparent);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > strongest.alpha())
                    strongest = image.pixelColor(x, y);
        return strongest;
    };
    QCOMPARE(ink(), QColor(32, 38, 33));
    OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Dark);
    QCOMPARE(ink(), QColor(Qt::white));
    OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light);
    QCOMPARE(ink(), QColor(32, 38, 33));
    m->cancelConnect();
}

TESSALY_TEST_MAIN(WaitingForCodeTest)
#include "WaitingForCodeTest.moc"
