// The whole application in one process against the fake Google: start,
// pass the onboarding, connect through the browser stand-in (the loopback
// redirect), see the week, create an event by dragging in the week and
// saving it in the editor, drag it to a new time and take the move back
// with the keyboard.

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
#include "week/EventEditor.h"
#include "week/HourArea.h"
#include "week/WeekGrid.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "support/Await.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QLineEdit>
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
    QVERIFY(waitUntil([&] { return main->summaryLabel()->text()
                                       == u"今週の予定 "_s + QString::number(model.weekEvents().size()) + u"件・締め切り 0件"_s; }));

    // A drag on the empty morning of the week's first day opens the editor
    // on the dragged hour; a title and Return save it to Google.
    auto* grid = qobject_cast<WeekGrid*>(main->centre());
    QVERIFY(grid);
    HourArea* area = grid->hourArea();
    const QRectF column = area->columnRect(0);
    const auto point = [&](double hours) {
        return QPointF(column.center().x(), HourArea::hourY(0) + hours * 52).toPoint();
    };
    const QPoint from = point(8.1);
    const QPoint to = point(9.1);
    QTest::mousePress(area, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(area, from + (to - from) * i / 4);
    QTest::mouseRelease(area, Qt::LeftButton, {}, to);
    QVERIFY(model.draft());
    const QDateTime morning = model.weekRange().start.addSecs(8 * 3600);
    QCOMPARE(model.draft()->start, morning);
    EventEditor* editor = nullptr;
    QVERIFY(waitUntil([&] { return (editor = main->findChild<EventEditor*>()) != nullptr; }));
    editor->titleField()->setText(u"ふりかえり会"_s);
    QTest::keyClick(editor->titleField(), Qt::Key_Return);
    const auto created = [&]() -> std::optional<CalendarEvent> {
        for (const CalendarEvent& e : model.weekEvents())
            if (e.title == u"ふりかえり会"_s)
                return e;
        return std::nullopt;
    };
    QVERIFY(waitUntil([&] { return !model.draft() && created() && !model.loading(); }));
    QCOMPARE(created()->start, morning);
    QVERIFY(google.calendar().event(created()->calendarID, created()->googleEventID()));

    // Dragging the new block an hour down moves it; after the pause the move
    // is sent, and Ctrl+Z takes it back on Google too.
    const CalendarEvent picked = *created();
    const qsizetype stepsBefore = model.undoStack().size();
    const QPoint grab = point(8.5);
    const QPoint drop = point(9.5);
    QTest::mousePress(area, Qt::LeftButton, {}, grab);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(area, grab + (drop - grab) * i / 4);
    QTest::mouseRelease(area, Qt::LeftButton, {}, drop);
    QCOMPARE(created()->start, morning.addSecs(3600));
    QVERIFY(waitUntil([&] { return model.undoStack().size() == stepsBefore + 1; }));
    QVERIFY(waitUntil([&] {
        const auto stored = google.calendar().event(picked.calendarID, picked.googleEventID());
        return stored && QDateTime::fromString(stored->value(u"start"_s).toObject().value(u"dateTime"_s).toString(),
                                               Qt::ISODate) == morning.addSecs(3600);
    }));
    QVERIFY(waitUntil([&] { return main->changeNotice() != nullptr; }));
    // The sign-in raised the window; the offscreen platform needs telling.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    const qsizetype steps = model.undoStack().size();
    QTest::keyClick(root->window(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(model.undoStack().size(), steps - 1);
    QVERIFY(waitUntil([&] {
        const auto stored = google.calendar().event(picked.calendarID, picked.googleEventID());
        return stored && QDateTime::fromString(stored->value(u"start"_s).toObject().value(u"dateTime"_s).toString(),
                                               Qt::ISODate) == morning;
    }));
    QVERIFY(waitUntil([&] { return created() && created()->start == morning && !model.loading(); }));

    AppInfo::setForTesting({});
}

TESSALY_TEST_MAIN(ShellEndToEndTest)
#include "ShellEndToEndTest.moc"
