// The whole application in one process against the fake Google: start,
// pass the onboarding, connect through the browser stand-in (the loopback
// redirect), see the week, create an event by dragging in the week and
// saving it in the editor, drag it to a new time and take the move back
// with the keyboard. Then, against the fake GitHub too: change an issue's
// due day from its chip in the week through the due editor, and close the
// issue with a memo; and on the GitHub tab walk the scopes and rows with the
// arrows, open an issue with Return and give another one a due day from its
// row, which then shows in the week's due band.

#include "app/ConnectView.h"
#include "app/MainView.h"
#include "app/RootView.h"
#include "app/TessalyApp.h"
#include "design/LineLabel.h"
#include "fakes/FakeBrowser.h"
#include "fakes/FakeGitHub.h"
#include "fakes/FakeGoogle.h"
#include "fakes/GoogleDemoData.h"
#include "family/ConsentGate.h"
#include "family/MorvikConsent.h"
#include "family/views/CalendarOnboarding.h"
#include "family/views/MorvikOnboarding.h"
#include "github/DueMarker.h"
#include "github/GitHubAuth.h"
#include "github/GitHubModel.h"
#include "github_ui/DeadlinesSection.h"
#include "github_ui/GitHubNavigator.h"
#include "github_ui/GitHubSidebar.h"
#include "github_ui/IssueListView.h"
#include "github_ui/IssueRows.h"
#include "google/GoogleAuth.h"
#include "issues/views/CloseIssueSheet.h"
#include "issues/views/DueCandidateList.h"
#include "issues/views/DueChip.h"
#include "issues/views/DueEditor.h"
#include "model/CalendarModel.h"
#include "panels/RightPanel.h"
#include "week/DueBand.h"
#include "week/EventEditor.h"
#include "week/HourArea.h"
#include "week/MonthPicker.h"
#include "week/WeekGrid.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "support/Await.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

class ShellEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstRunToUndo();
    void dueDayFromTheWeekAndClosingWithAMemo();
    void githubTabWithTheKeyboard();
    void dueDayFromTheOverview();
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

namespace {

// Clicks `day` in the due editor's month calendar, as the user picks it.
bool clickDueDay(DueEditor& editor, const QDate& day)
{
    auto* picker = qobject_cast<MonthPicker*>(editor.calendar());
    const QRect cell = picker ? picker->cellRect(day) : QRect();
    if (!cell.isValid())
        return false;
    QTest::mouseClick(picker, Qt::LeftButton, {}, cell.center());
    return editor.day().date() == day;
}

// The day of the week's due band that holds a chip of the issue; none.
std::optional<int> dayOfChip(DueBand& band, const QString& issueID)
{
    for (int day = 0; day < 7; ++day)
        for (DueChip* chip : band.chips(day))
            if (chip->deadline().issue() && chip->deadline().issue()->id == issueID)
                return day;
    return std::nullopt;
}

QAction* menuItem(const QMenu& menu, const QString& text)
{
    for (QAction* a : menu.actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// A fake Google with the demo week of this week and a fake GitHub with one
// repository, the application configured for both and signed in to both.
struct SignedInServices {
    FakeGoogle google;
    FakeGitHub github;

    bool start()
    {
        if (!google.listen() || !github.listen())
            return false;
        google.exportEnvironment();
        const QDate today = QDate::currentDate();
        GoogleDemoData::seed(google, today.addDays(1 - today.dayOfWeek()), QTimeZone::systemTimeZone());
        github.useForApp();
        github.addRepo(u"acme/widgets"_s);
        AppInfo::setForTesting({{u"TessalyGoogleClientID"_s, google.oauth().clientID()},
                                {u"TessalyGoogleClientSecret"_s, google.oauth().clientSecret()},
                                {u"TessalyGitHubClientID"_s, u"Ov23liTessalyTests01"_s}});
        Keychain::write(QString::fromLatin1(GoogleAuth::RefreshTokenKey), google.oauth().issueRefreshToken());
        Keychain::write(GitHubAuth::tokenAccount, github.token);
        return true;
    }

    // Starts `app` as for a user who gave the consent, and waits for its
    // main page in the active window; null when it does not come.
    RootView* startPastConsent(TessalyApp& app)
    {
        QProcessEnvironment consented;
        consented.insert(ConsentGate::skipVariable(), QString());
        gate = std::make_unique<ConsentGate>(UserDefaults::standard(), consented);
        app.start(gate.get());
        QMainWindow* window = app.mainWindow();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return nullptr;
        RootView* root = app.root();
        return waitUntil([&] { return root->page() == RootView::Page::Main; }) ? root : nullptr;
    }

    ~SignedInServices() { AppInfo::setForTesting({}); }

    std::unique_ptr<ConsentGate> gate;
};

} // namespace

void ShellEndToEndTest::dueDayFromTheWeekAndClosingWithAMemo()
{
    SignedInServices services;
    QVERIFY(services.start());
    FakeGitHub& github = services.github;
    const QDate today = QDate::currentDate();
    const QString issueID = github.addIssue(u"acme/widgets"_s, u"Fix the login page"_s,
                                            DueMarker::write(u"Body"_s, today.toString(Qt::ISODate))).id;
    TessalyApp app;
    RootView* root = services.startPastConsent(app);
    QVERIFY(root);
    QMainWindow* window = app.mainWindow();
    GitHubModel& store = *app.github();
    QVERIFY(waitUntil([&] { return store.issues().size() == 1; }));
    auto* main = qobject_cast<MainView*>(root->content());
    auto* grid = qobject_cast<WeekGrid*>(main->centre());
    QVERIFY(grid);
    DueBand& band = *grid->dueBand();
    QVERIFY(waitUntil([&] { return dayOfChip(band, issueID).has_value(); }));
    const int before = *dayOfChip(band, issueID);

    // The chip's "期日を変える…" opens the editor on the issue.
    DueChip* chip = band.chips(before).first();
    std::unique_ptr<QMenu> menu(chip->createMenu());
    menuItem(*menu, u"期日を変える…"_s)->trigger();
    QPointer<DueEditor> editor;
    QVERIFY(waitUntil([&] { return (editor = window->findChild<DueEditor*>()) && editor->isVisible(); }));
    QVERIFY(!editor->searching());
    QCOMPARE(qobject_cast<MonthPicker*>(editor->calendar())->selected().date(), today);
    const int after = before == 0 ? 1 : 0;
    const QDate newDay = app.calendar()->weekRange().start.date().addDays(after);
    QVERIFY(clickDueDay(*editor, newDay));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !editor; }));
    QVERIFY(!store.editing());
    QCOMPARE(DueMarker::read(github.issue(issueID)->body), std::optional(newDay.toString(Qt::ISODate)));
    QVERIFY(waitUntil([&] { return dayOfChip(band, issueID) == std::optional(after); }));

    // Closing it with a memo: the comment, then the close; the chip goes.
    auto* sheet = new CloseIssueSheet(store, store.issues().first(), window);
    sheet->setWindowFlag(Qt::Dialog);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<CloseIssueSheet> shown(sheet);
    sheet->show();
    sheet->memoEditor()->setFocus();
    QTest::keyClicks(sheet->memoEditor(), u"Fixed the clock skew."_s);
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !shown; }));
    const FakeGitHub::Issue& closed = *github.issue(issueID);
    QVERIFY(closed.closed);
    QCOMPARE(closed.comments.size(), 1);
    QCOMPARE(closed.comments[0].body, u"Fixed the clock skew."_s);
    QCOMPARE(DueMarker::read(closed.body), std::optional(newDay.toString(Qt::ISODate)));
    QVERIFY(store.issues().isEmpty());
    QVERIFY(waitUntil([&] { return !dayOfChip(band, issueID); }));
}

void ShellEndToEndTest::githubTabWithTheKeyboard()
{
    SignedInServices services;
    QVERIFY(services.start());
    FakeGitHub& github = services.github;
    const QDate today = QDate::currentDate();
    const QString dueID = github.addIssue(u"acme/widgets"_s, u"Fix the login page"_s,
                                          DueMarker::write(u"Body"_s, today.toString(Qt::ISODate))).id;
    const QString openID = github.addIssue(u"acme/widgets"_s, u"Dark mode"_s, u"Follow the system."_s).id;
    UserDefaults::standard().setValue(u"mainTab"_s, u"calendar"_s);
    // What the test before left of its own GitHub is no start for this one.
    QFile::remove(GitHubModel::cachePath());
    TessalyApp app;
    RootView* root = services.startPastConsent(app);
    QVERIFY(root);
    QMainWindow* window = app.mainWindow();
    GitHubModel& store = *app.github();
    QVERIFY(waitUntil([&] { return store.issues().size() == 2 && !store.loading(); }));
    auto* main = qobject_cast<MainView*>(root->content());
    QVERIFY(main);

    // The GitHub tab: the scopes on the left, the list on the right.
    UserDefaults::standard().setValue(u"mainTab"_s, u"github"_s);
    IssueListView* list = nullptr;
    QVERIFY(waitUntil([&] { return (list = qobject_cast<IssueListView*>(main->centre())) && list->isVisible(); }));
    auto* nav = main->findChild<GitHubNavigator*>();
    QVERIFY(nav);
    QCOMPARE(nav->scope(), GitHubScope::due());
    // A click on the sidebar's first row gives it the keyboard.
    auto* sidebar = qobject_cast<GitHubSidebar*>(main->sidebar());
    QVERIFY(sidebar);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::mouseClick(sidebar->content(), Qt::LeftButton, {}, sidebar->rowOf(GitHubScope::due())->rect.center());
    QVERIFY(waitUntil([&] { return QApplication::focusWidget() == sidebar->content(); }));

    // Down in the sidebar: every open issue.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(nav->scope(), GitHubScope::all());
    QCOMPARE(list->titleLabel()->text(), u"すべてのイシュー"_s);
    // Return: into the list, where the first row is selected and its detail opens.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(nav->column(), GitHubNavigator::Column::List);
    QCOMPARE(GitHubNavigator::selectionID(*app.calendar()), std::optional(dueID));
    QVERIFY(waitUntil([&] { return main->rightPanel() != nullptr; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(GitHubNavigator::selectionID(*app.calendar()), std::optional(openID));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(GitHubNavigator::selectionID(*app.calendar()), std::optional(dueID));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(nav->column(), GitHubNavigator::Column::Sidebar);

    // The undated issue's "＋ 期日" chip opens the due editor on it.
    IssueRows* rows = list->rows();
    qsizetype row = -1;
    for (qsizetype i = 0; i < rows->entries().size(); ++i)
        if (rows->entries()[i].issue && rows->entries()[i].issue->id == openID)
            row = i;
    QVERIFY(row >= 0);
    QCOMPARE(rows->chipText(row), u"＋ 期日"_s);
    QTest::mouseClick(rows, Qt::LeftButton, {}, rows->chipRect(row).center());
    QPointer<DueEditor> editor;
    QVERIFY(waitUntil([&] { return (editor = window->findChild<DueEditor*>()) && editor->isVisible(); }));
    QVERIFY(!editor->searching());
    const QDate newDay = app.calendar()->weekRange().start.date().addDays(2);
    QVERIFY(clickDueDay(*editor, newDay));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !editor; }));
    QCOMPARE(DueMarker::read(github.issue(openID)->body), std::optional(newDay.toString(Qt::ISODate)));
    // Its row (wherever the list has put it now, if it still shows it)
    // shows the day.
    QVERIFY(waitUntil([&] {
        for (qsizetype i = 0; i < rows->entries().size(); ++i)
            if (rows->entries()[i].issue && rows->entries()[i].issue->id == openID)
                return rows->chipText(i) != u"＋ 期日"_s;
        return true;
    }));

    // Back on the calendar tab, the week's due band holds it on that day.
    UserDefaults::standard().setValue(u"mainTab"_s, u"calendar"_s);
    WeekGrid* grid = nullptr;
    QVERIFY(waitUntil([&] { return (grid = qobject_cast<WeekGrid*>(main->centre())) != nullptr; }));
    QVERIFY(waitUntil([&] { return dayOfChip(*grid->dueBand(), openID) == std::optional(2); }));
}

void ShellEndToEndTest::dueDayFromTheOverview()
{
    SignedInServices services;
    QVERIFY(services.start());
    FakeGitHub& github = services.github;
    const QString issueID = github.addIssue(u"acme/widgets"_s, u"Fix the login page"_s, u"Body"_s).id;
    UserDefaults::standard().setValue(u"mainTab"_s, u"calendar"_s);
    // What the tests before left of their own GitHub is no start for this one.
    QFile::remove(GitHubModel::cachePath());
    TessalyApp app;
    RootView* root = services.startPastConsent(app);
    QVERIFY(root);
    QMainWindow* window = app.mainWindow();
    GitHubModel& store = *app.github();
    QVERIFY(waitUntil([&] { return store.issues().size() == 1 && !store.loading(); }));

    // Nothing selected on the calendar tab: the right panel's overview, whose
    // deadlines block offers "期日を付ける".
    auto* main = qobject_cast<MainView*>(root->content());
    QVERIFY(main);
    QVERIFY(!app.calendar()->selected());
    auto* panel = qobject_cast<RightPanel*>(main->rightPanel());
    QVERIFY(panel);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->state(), RightPanel::State::Overview);
    auto* deadlines = qobject_cast<DeadlinesSection*>(panel->deadlines());
    QVERIFY(deadlines);
    QVERIFY(waitUntil([&] { return deadlines->addDueButton() && deadlines->addDueButton()->isVisible(); }));
    QTest::mouseClick(deadlines->addDueButton(), Qt::LeftButton);

    // The due editor opens on its search pane; the issue, a day, saved.
    QPointer<DueEditor> editor;
    QVERIFY(waitUntil([&] { return (editor = window->findChild<DueEditor*>()) && editor->isVisible(); }));
    QVERIFY(editor->searching());
    DueCandidateList* list = editor->candidateList();
    QVERIFY(waitUntil([&] { return !editor->shownCandidates().isEmpty(); }));
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(0).center());
    QVERIFY(!editor->searching());
    const QDate today = app.calendar()->clock().now().toLocalTime().date();
    const QDate day = today.addDays(today.day() < 20 ? 3 : -3);
    QVERIFY(clickDueDay(*editor, day));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !editor; }));
    QCOMPARE(DueMarker::read(github.issue(issueID)->body), std::optional(day.toString(Qt::ISODate)));
}

TESSALY_TEST_MAIN(ShellEndToEndTest)
#include "ShellEndToEndTest.moc"
