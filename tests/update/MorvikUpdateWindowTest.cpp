// The update window "アップデート": made when the updater first asks for it,
// one window kept across closing, brought up by the checks that should show
// it and taken down when the updater asks.

#include "design/WrapLabel.h"
#include "family/views/MorvikUpdateView.h"
#include "family/views/MorvikUpdateWindow.h"
#include "support/TestHome.h"
#include "update/UpdateWorld.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
using Kind = UpdateState::Kind;
}

// Drives the updater through UpdateWorld and checks what the window object then holds and shows.
// Replies and resizing arrive through the event loop, so the tests wait on conditions and not on
// fixed times.
class MorvikUpdateWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls init() before and cleanup() after each test and each data row, so every row
    // gets a new world and window.
    void init();
    void cleanup();

    void userCheckShowsTheWindowAtOnce();
    void automaticCheckShowsOnlyWhatIsNew_data();
    void automaticCheckShowsOnlyWhatIsNew();
    void laterClosesAndTheSameWindowComesBack();

private:
    std::unique_ptr<UpdateWorld> w;
    // Built on the updater that w hands out, so it has to go before w. As the later member it is
    // also destroyed first.
    std::unique_ptr<MorvikUpdateWindow> window;
};

void MorvikUpdateWindowTest::init()
{
    w = std::make_unique<UpdateWorld>();
    QVERIFY(w->listening);
    window = std::make_unique<MorvikUpdateWindow>(w->updater());
}

void MorvikUpdateWindowTest::cleanup()
{
    window.reset();
    w.reset();
}

void MorvikUpdateWindowTest::userCheckShowsTheWindowAtOnce()
{
    QVERIFY(!window->window());
    // Holding the reply keeps the updater in Checking until the test has looked at the first
    // content.
    w->feed.script(u"/tessaly/latest.json"_s, {.hold = true});
    w->updater().start(u"tessaly"_s);
    w->updater().check(true);
    // The cast gives null for a missing window and for one of another class, so the next line
    // covers both.
    auto* view = qobject_cast<MorvikUpdateView*>(window->window());
    QVERIFY(view);
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QCOMPARE(view->windowTitle(), u"アップデート"_s);
    QCOMPARE(view->titleLabel()->text(), u"新しい版を確かめています…"_s);
    // Titled and closable only, as large as the view asks.
    QVERIFY(!(view->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(view->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(view->size(), view->sizeHint());
    QCOMPARE(view->width(), 420);

    // The reply changes the content in place, and the window's size with it.
    QVERIFY(waitUntil([&] { return w->feed.heldAnswers() > 0; }));
    // The wait above makes sure that a reply is held by now, so there is one to release.
    w->feed.releaseAnswers();
    QVERIFY(waitUntil([&] { return w->updater().state().kind == Kind::UpToDate; }));
    QCOMPARE(window->window(), view);
    QVERIFY(waitUntil([&] { return view->size() == view->sizeHint(); }));
    QTest::mouseClick(view->closeButton(), Qt::LeftButton);
    QVERIFY(!view->isVisible());
}

void MorvikUpdateWindowTest::automaticCheckShowsOnlyWhatIsNew_data()
{
    QTest::addColumn<qint64>("skipped"); // put off earlier; 0: none
    QTest::addColumn<bool>("published");
    QTest::addColumn<bool>("shown");
    QTest::newRow("a newer build") << qint64(0) << true << true;
    // The published build is 11: with 11 put off the window stays away, with 9 put off it comes.
    QTest::newRow("the put-off build") << qint64(11) << true << false;
    QTest::newRow("a build newer than the put-off one") << qint64(9) << true << true;
    QTest::newRow("nothing newer") << qint64(0) << false << false;
}

void MorvikUpdateWindowTest::automaticCheckShowsOnlyWhatIsNew()
{
    QFETCH(qint64, skipped);
    QFETCH(bool, published);
    QFETCH(bool, shown);
    if (skipped)
        w->defaults->setValue(u"MorvikUpdates.skipped"_s, skipped);
    if (published)
        w->publish(w->sign(w->release(11, UpdateWorld::archive(11).bytes())));
    w->updater().start(u"tessaly"_s);
    w->clock.advance(20s);
    QVERIFY(waitUntil([&] { return w->feed.requests(u"/tessaly/latest.json"_s).size() == 1; }));
    // This also holds before a check has begun, so the request is awaited first.
    QVERIFY(waitUntil([&] { return w->updater().state().kind != Kind::Checking; }));
    // No window and a hidden window both count as not shown; the && keeps isVisible() off a null
    // pointer.
    QCOMPARE(window->window() && window->window()->isVisible(), shown);
}

void MorvikUpdateWindowTest::laterClosesAndTheSameWindowComesBack()
{
    w->publish(w->sign(w->release(11, UpdateWorld::archive(11).bytes())));
    QVERIFY(w->checkAndWait());
    auto* view = qobject_cast<MorvikUpdateView*>(window->window());
    QVERIFY(view);
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QTest::mouseClick(view->laterButton(), Qt::LeftButton);
    QVERIFY(!view->isVisible());

    // Asked again: the same window, the same view.
    w->updater().check(true);
    // check(true) goes back to Checking, so this waits for the second answer and not for the first
    // one's state.
    QVERIFY(waitUntil([&] { return w->updater().state().kind == Kind::Available; }));
    QCOMPARE(window->window(), view);
    QVERIFY(view->isVisible());
    // The escapes are invisible Unicode isolates around the name and the version; the comparison
    // fails without them.
    QCOMPARE(view->titleLabel()->text(), u"\u2068Tessaly\u2069 \u20681.1.0\u2069 があります"_s);
}

TESSALY_TEST_MAIN(MorvikUpdateWindowTest)
#include "MorvikUpdateWindowTest.moc"
