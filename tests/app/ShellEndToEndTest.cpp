// The whole application in one process against the fake Google: start,
// pass the onboarding, connect through the browser stand-in (the loopback
// redirect), see the week, move an event and take the move back with the
// keyboard.

#include "app/ConnectView.h"
#include "app/MainView.h"
#include "app/RootView.h"
#include "app/TessalyApp.h"
#include "fakes/FakeBrowser.h"
#include "fakes/FakeGoogle.h"
#include "fakes/GoogleDemoData.h"
#include "family/ConsentGate.h"
#include "family/MorvikConsent.h"
#include "family/views/CalendarOnboarding.h"
#include "family/views/MorvikOnboarding.h"
#include "model/CalendarModel.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "support/Await.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

class ShellEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstRunToUndo();
};

void ShellEndToEndTest::firstRunToUndo()
{
    FakeGoogle google;
    QVERIFY(google.listen());
    google.exportEnvironment();
    const QDate today = QDate::currentDate();
    GoogleDemoData::seed(google, today.addDays(1 - today.dayOfWeek()), QTimeZone::systemTimeZone());
    AppInfo::setForTesting({{u"TessalyGoogleClientID"_s, google.oauth().clientID()},
                            {u"TessalyGoogleClientSecret"_s, google.oauth().clientSecret()}});
    UserDefaults::standard().remove(MorvikConsent::key());
    ConsentGate gate(UserDefaults::standard(), QProcessEnvironment());
    FakeBrowser browser;

    TessalyApp app;
    app.start(&gate);
    QMainWindow* window = app.mainWindow();
    QCOMPARE(window->windowTitle(), u"TESSALY"_s);
    QCOMPARE(window->objectName(), u"main"_s);
    QCOMPARE(window->size(), QSize(TessalyApp::DefaultWidth, TessalyApp::DefaultHeight));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));

    // The first-run pages, then consent.
    RootView* root = app.root();
    QCOMPARE(root->page(), RootView::Page::Onboarding);
    MorvikOnboarding* pages = qobject_cast<CalendarOnboarding*>(root->content())->onboarding();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(pages->forwardButton(), Qt::Key_Return);
    QTRY_COMPARE(root->page(), RootView::Page::Connect);
    QVERIFY(MorvikConsent::accepted());

    // The browser sign-in.
    // Return goes on to the connect screen, whatever had the focus before.
    auto* connect = qobject_cast<ConnectView*>(root->content());
    QCOMPARE(app.calendar()->phase(), CalendarModel::Phase::SignedOut);
    QVERIFY(connect->connectButton());
    // (The old pages go on the next turn, as between two real key presses.)
    QTest::qWait(50);
    QTest::keyClick(window, Qt::Key_Return);
    QVERIFY(browser.waitForOpened());
    QCOMPARE(browser.lastOpened().host(), u"127.0.0.1"_s);
    test::await(browser.approve());
    QVERIFY(waitUntil([&] { return root->page() == RootView::Page::Main; }));

    // The week.
    CalendarModel& model = *app.calendar();
    QVERIFY(waitUntil([&] { return !model.weekEvents().isEmpty() && !model.loading(); }));
    auto* main = qobject_cast<MainView*>(root->content());
    QVERIFY(main);
    QVERIFY(waitUntil([&] { return main->summaryLabel()->text() == MainView::summary(model.weekEvents().size(), 0); }));

    // A move of an event without guests is sent after its pause; Ctrl+Z
    // takes it back.
    std::optional<CalendarEvent> picked;
    for (const CalendarEvent& e : model.weekEvents())
        if (!e.isAllDay && !CalendarModel::hasGuests(e) && model.canWrite(e)) {
            picked = e;
            break;
        }
    QVERIFY(picked);
    model.setSelected(Selected(*picked));
    model.move(*picked, picked->start.addSecs(3600));
    QVERIFY(waitUntil([&] { return !model.undoStack().isEmpty(); }));
    QVERIFY(waitUntil([&] { return main->changeNotice() != nullptr; }));
    // The sign-in raised the window; the offscreen platform needs telling.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(root->window(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(model.undoStack().isEmpty());
    QVERIFY(waitUntil([&] {
        for (const CalendarEvent& e : model.weekEvents())
            if (e.id == picked->id)
                return e.start == picked->start && !model.loading();
        return false;
    }));
    const auto stored = google.calendar().event(picked->calendarID, picked->googleEventID());
    QVERIFY(stored);
    QCOMPARE(QDateTime::fromString(stored->value(u"start"_s).toObject().value(u"dateTime"_s).toString(), Qt::ISODate),
             picked->start);

    AppInfo::setForTesting({});
}

TESSALY_TEST_MAIN(ShellEndToEndTest)
#include "ShellEndToEndTest.moc"
